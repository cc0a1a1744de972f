// A named widget state: the property changes that entering it starts. Each
// change moves one property of one widget towards its target over a duration.
#pragma once

#include "color.h"
#include "vector2.h"

#include <string>
#include <vector>

namespace KX {

class UIWidget;

class UIState {
public:
    class IPropertyChange {
    public:
        virtual ~IPropertyChange() = default;
        // One step of the approach.
        virtual void update(float dt) = 0;
        // Restarts the approach from wherever the property is now.
        virtual void start() = 0;
        // Puts the property at its target at once.
        virtual void apply() = 0;
    };

    // The approach is the same for every property type; only the step that
    // moves the value by a fraction of its remaining distance differs.
    template <class T>
    class PropertyChange : public IPropertyChange {
    public:
        PropertyChange(UIWidget* target, T* property, const T& value, float duration)
            : mTargetWidget(target), mDuration(duration), mProperty(property), mTargetValue(value) {}

        void update(float dt) override;
        void start() override {
            mActive = true;
            mElapsed = 0.0f;
        }
        void apply() override {
            *mProperty = mTargetValue;
            mActive = false;
        }

        UIWidget* mTargetWidget;
        float mDuration;
        float mElapsed = 0.0f;
        bool mActive = true;
        T* mProperty;
        T mTargetValue;
    };

    explicit UIState(const std::string& name) : mName(name) {}
    ~UIState();

    UIState(const UIState&) = delete;
    UIState& operator=(const UIState&) = delete;

    // Takes the change.
    void addChange(IPropertyChange* change) { mChanges.push_back(change); }
    void update(float dt);
    void start();
    void apply();

    const std::string& getName() const { return mName; }
    const std::vector<IPropertyChange*>& getChanges() const { return mChanges; }

private:
    std::string mName;
    std::vector<IPropertyChange*> mChanges;
};

extern template class UIState::PropertyChange<float>;
extern template class UIState::PropertyChange<Vector2<float>>;
extern template class UIState::PropertyChange<Color>;

} // namespace KX
