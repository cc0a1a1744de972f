# The two set-up commands of the README and their helpers.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
# Where `make install` puts the game; DESTDIR stages it for a package.
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DGLINTMOOR_WERROR=ON
endif

.PHONY: run test tour test-asan fuzz deps configure build content install bench clean level-report

run: build content
	cd $(BUILD_DIR) && ./glintmoor

test: build content
	JOBS=$(JOBS) scripts/run-tests.sh $(BUILD_DIR)

# The player's tour alone, with a picture of every stop in $(BUILD_DIR)/tour.
tour: build content
	rm -rf $(BUILD_DIR)/tour && mkdir -p $(BUILD_DIR)/tour
	GLINTMOOR_TOUR_DIR=$(abspath $(BUILD_DIR))/tour scripts/run-tests.sh $(BUILD_DIR) -R '^Tour\.'

# The campaign walk alone: every level opened from the map and played to
# its end, with a picture of every level's start and end in
# $(BUILD_DIR)/campaign-walk.
.PHONY: campaign-walk
campaign-walk: build content
	rm -rf $(BUILD_DIR)/campaign-walk && mkdir -p $(BUILD_DIR)/campaign-walk
	GLINTMOOR_WALK_DIR=$(abspath $(BUILD_DIR))/campaign-walk JOBS=$(JOBS) scripts/run-tests.sh $(BUILD_DIR) -R 'CampaignWalk\.'

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLINTMOOR_SANITIZE=ON -DGLINTMOOR_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	scripts/make-content.sh $(ASAN_DIR)
	JOBS=$(JOBS) scripts/run-tests.sh $(ASAN_DIR)

# Each fuzz target for FUZZ_SECONDS (60) in a clang build of its own.
fuzz:
	scripts/install-deps.sh fuzz
	JOBS=$(JOBS) scripts/run-fuzzers.sh $(FUZZ_DIR)

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

content: build
	scripts/make-content.sh $(BUILD_DIR)

install: build content
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Every campaign level played many times by the level checker's simple player
# at a person's pace (LEVEL_THINK seconds before each move), then the rooms
# against the difficulty targets.
LEVEL_PLAYS ?= 50
LEVEL_THINK ?= 2.5
level-report: build content
	$(BUILD_DIR)/tools/level_check/level_check --content $(BUILD_DIR)/media/ --plays $(LEVEL_PLAYS) --think $(LEVEL_THINK) --targets

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
