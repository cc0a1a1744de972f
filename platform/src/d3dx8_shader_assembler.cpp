// The shader assembler: vs.1.1 and ps.1.4 text in, a small program image out.
// The image is one version token followed by the GLSL body the device wraps
// into a full program (kx_d3d8_gl.cpp). Only the instructions our content
// uses are known; anything else is refused with the line it stands on.
#include "kx_d3dx8.h"
#include "shader_image.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds the state of one assembly: the program kind, the current line for messages, the first
// error, the GLSL body so far and the def constants. assemble drives it line by line, and glsl()
// is read only after a success.
struct Assembler {
    bool pixel = false;
    int line = 0;
    std::string error;
    std::string body;
    std::map<int, std::string> defs; // constants given by "def"
    int maxTemps = 0;
    bool writesResult = false; // r0 of a pixel program, oPos of a vertex program

    // Records the message prefixed with the current line and returns false, so callers can write
    // return fail(...) in one step.
    bool fail(const std::string& message) {
        char prefix[64];
        snprintf(prefix, sizeof(prefix), "line %d: ", line);
        error = prefix + message;
        return false;
    }

    static std::string trim(const std::string& text) {
        size_t begin = 0;
        size_t end = text.size();
        while (begin < end && isspace(static_cast<unsigned char>(text[begin]))) {
            ++begin;
        }
        while (end > begin && isspace(static_cast<unsigned char>(text[end - 1]))) {
            --end;
        }
        return text.substr(begin, end - begin);
    }

    // Both xyzw and rgba letters name components; -1 marks any other character, which the swizzle
    // and mask checks reject.
    static int componentIndex(char c) {
        switch (c) {
        case 'x': case 'r': return 0;
        case 'y': case 'g': return 1;
        case 'z': case 'b': return 2;
        case 'w': case 'a': return 3;
        default: return -1;
        }
    }

    // Splits "r1.xyz" into the register name and the component part.
    bool parseRegister(const std::string& text, std::string& glsl, std::string& components, int& number) {
        // The name splits at its first digit into a letter prefix and a number of one to three
        // digits; a name with no digits can only be oPos of a vertex program. Pixel programs know
        // r0..r5, c0..c7, t0..t3 and v0..v1; vertex programs know r0..r11, constants below
        // kShaderVertexConstants, v0..v3, oD0..oD1 and oT0..oT3.
        size_t dot = text.find('.');
        std::string name = dot == std::string::npos ? text : text.substr(0, dot);
        components = dot == std::string::npos ? "" : text.substr(dot + 1);
        if (name.empty()) {
            return fail("missing register");
        }
        std::string prefix;
        size_t digits = 0;
        while (digits < name.size() && !isdigit(static_cast<unsigned char>(name[digits]))) {
            ++digits;
        }
        prefix = name.substr(0, digits);
        std::string numberText = name.substr(digits);
        if (numberText.empty() || numberText.size() > 3) {
            if (!pixel && name == "oPos") {
                glsl = "kxOPos";
                number = 0;
                return true;
            }
            return fail("unknown register '" + name + "'");
        }
        for (char c : numberText) {
            if (!isdigit(static_cast<unsigned char>(c))) {
                return fail("unknown register '" + name + "'");
            }
        }
        number = atoi(numberText.c_str());
        if (prefix == "r") {
            int limit = pixel ? 6 : 12;
            if (number >= limit) {
                return fail("register '" + name + "' out of range");
            }
            glsl = "r" + numberText;
            return true;
        }
        if (prefix == "c") {
            int limit = pixel ? 8 : kShaderVertexConstants;
            if (number >= limit) {
                return fail("register '" + name + "' out of range");
            }
            // A constant given by an earlier def reads its own GLSL constant; a def that comes
            // after a use does not change what that use already emitted.
            if (defs.count(number)) {
                glsl = "kxDef" + numberText;
            } else {
                glsl = (pixel ? "kxPsConst[" : "kxVsConst[") + numberText + "]";
            }
            return true;
        }
        if (pixel && prefix == "t" && number < 4) {
            glsl = "kxT" + numberText;
            return true;
        }
        if (pixel && prefix == "v" && number < 2) {
            glsl = "kxColor" + numberText;
            return true;
        }
        if (!pixel && prefix == "v" && number < 4) {
            glsl = "kxV" + numberText;
            return true;
        }
        if (!pixel && prefix == "oD" && number < 2) {
            glsl = "kxOD" + numberText;
            return true;
        }
        if (!pixel && prefix == "oT" && number < 4) {
            glsl = "kxOT" + numberText;
            return true;
        }
        return fail("unknown register '" + name + "'");
    }

    // A source operand as a vec4 GLSL expression.
    bool source(std::string text, std::string& out, std::string* registerName = nullptr) {
        text = trim(text);
        // Operand order is sign, register with swizzle, then modifier: "-r1.x_bx2" parses as
        // negated, r1, swizzle x, modifier bx2.
        bool negate = false;
        if (!text.empty() && text[0] == '-') {
            negate = true;
            text = trim(text.substr(1));
        }
        std::string modifier;
        size_t underscore = text.find('_');
        if (underscore != std::string::npos) {
            modifier = text.substr(underscore + 1);
            text = text.substr(0, underscore);
        }
        std::string glsl;
        std::string components;
        int number = 0;
        if (!parseRegister(text, glsl, components, number)) {
            return false;
        }
        if (registerName) {
            *registerName = text.substr(0, text.find('.'));
        }
        std::string expr = glsl;
        if (!components.empty()) {
            if (components.size() > 4) {
                return fail("bad swizzle '" + components + "'");
            }
            std::string swizzle;
            for (char c : components) {
                int index = componentIndex(c);
                if (index < 0) {
                    return fail("bad swizzle '" + components + "'");
                }
                swizzle += "xyzw"[index];
            }
            while (swizzle.size() < 4) {
                swizzle += swizzle.back(); // a short swizzle repeats its last component
            }
            // So ".xy" reads as ".xyyy" and ".a" as ".wwww"; no swizzle leaves the full vec4.
            expr += "." + swizzle;
        }
        if (modifier == "bias") {
            expr = "(" + expr + " - vec4(0.5))";
        } else if (modifier == "bx2") {
            // bx2 maps 0..1 onto -1..1: 0.75 becomes 2·(0.75 − 0.5) = 0.5.
            expr = "(2.0 * (" + expr + " - vec4(0.5)))";
        } else if (modifier == "x2") {
            expr = "(2.0 * " + expr + ")";
        } else if (!modifier.empty()) {
            return fail("unknown source modifier '_" + modifier + "'");
        }
        // The sign applies last, as -(modifier(register)).
        out = negate ? "(-" + expr + ")" : expr;
        return true;
    }

    bool destination(const std::string& text, std::string& glsl, std::string& mask) {
        std::string components;
        int number = 0;
        if (!parseRegister(trim(text), glsl, components, number)) {
            return false;
        }
        // Inputs and constants all map to names starting "kx" but not "kxO", so only temporaries
        // and the kxO outputs may be written.
        if (glsl.compare(0, 2, "kx") == 0 && glsl.compare(0, 3, "kxO") != 0) {
            return fail("register '" + trim(text) + "' cannot be written");
        }
        mask.clear();
        int last = -1;
        for (char c : components) {
            int index = componentIndex(c);
            // Mask letters must rise strictly, so "xz" passes while "zx", "xx" and unknown letters
            // (index -1) fail; an empty mask writes all four components.
            if (index <= last) {
                return fail("bad write mask '" + components + "'");
            }
            last = index;
            mask += "xyzw"[index];
        }
        if (mask.empty()) {
            mask = "xyzw";
        }
        return true;
    }

    // Splits on every comma and trims each part; empty text gives no operands, while "a," gives
    // two, the second empty, which later fails as a missing register.
    static std::vector<std::string> splitOperands(const std::string& text) {
        std::vector<std::string> parts;
        std::string current;
        for (char c : text) {
            if (c == ',') {
                parts.push_back(trim(current));
                current.clear();
            } else {
                current += c;
            }
        }
        if (!trim(current).empty() || !parts.empty()) {
            parts.push_back(trim(current));
        }
        return parts;
    }

    // A trailing f or F is dropped so "1.5f" reads as 1.5; empty text or anything strtof leaves
    // unread is an error.
    bool parseFloat(const std::string& text, float& value) {
        std::string t = trim(text);
        if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) {
            t.pop_back();
        }
        char* end = nullptr;
        value = strtof(t.c_str(), &end);
        if (t.empty() || *end != '\0') {
            return fail("bad number '" + trim(text) + "'");
        }
        return true;
    }

    // "def cN, x, y, z, w": a constant of the program's own.
    bool definition(const std::vector<std::string>& ops) {
        float v[4];
        if (ops.size() != 5) {
            return fail("def needs a register and four numbers");
        }
        std::string name = ops[0];
        if (name.size() < 2 || name[0] != 'c') {
            return fail("def needs a constant register");
        }
        int number = atoi(name.c_str() + 1);
        for (int i = 0; i < 4; ++i) {
            if (!parseFloat(ops[1 + i], v[i])) {
                return false;
            }
        }
        char buffer[160];
        // %.9g prints enough digits for the float to read back as the same value; a second def of
        // the same register replaces the first in defs.
        snprintf(buffer, sizeof(buffer), "const vec4 kxDef%d = vec4(%.9g, %.9g, %.9g, %.9g);\n", number, v[0], v[1],
                 v[2], v[3]);
        defs[number] = buffer;
        return true;
    }

    struct Shape {
        const char* name;
        int sources;
        bool pixelOnly;
        bool vertexOnly;
    };

    // The instruction's operand count and the kind of program it belongs to;
    // null for one this kind of program has not.
    const Shape* shapeOf(const std::string& opcode) const {
        // Source counts only; the destination is the extra operand that instruction() adds on top.
        static const Shape shapes[] = {
            {"mov", 1, false, false}, {"add", 2, false, false}, {"sub", 2, false, false},
            {"mul", 2, false, false}, {"mad", 3, false, false}, {"dp3", 2, false, false},
            {"dp4", 2, false, false}, {"lrp", 3, true, false},  {"cmp", 3, true, false},
            {"cnd", 3, true, false},  {"texld", 1, true, false}, {"texcrd", 1, true, false},
            {"min", 2, false, true},  {"max", 2, false, true},  {"slt", 2, false, true},
            {"sge", 2, false, true},  {"rcp", 1, false, true},  {"rsq", 1, false, true},
            {"m4x4", 2, false, true}, {"m4x3", 2, false, true}, {"m3x3", 2, false, true},
        };
        const Shape* shape = nullptr;
        for (const Shape& s : shapes) {
            // A pixel-only instruction is hidden from vertex programs and a vertex-only one from
            // pixel programs, so either is reported as unknown there.
            if (opcode == s.name && !(s.pixelOnly && !pixel) && !(s.vertexOnly && pixel)) {
                shape = &s;
            }
        }
        return shape;
    }

    // "m4x4", "m4x3", "m3x3": the source times the matrix of the constant
    // named by the second operand and the ones after it.
    bool matrixProduct(const std::string& opcode, const std::string& matrix, const std::string& vector,
                       std::string& expr) {
        // The matrix operand must be a bare constant name with no swizzle, such as c4.
        std::string base = trim(matrix);
        if (base.size() < 2 || base[0] != 'c' || base.find('.') != std::string::npos) {
            return fail("'" + opcode + "' needs a constant register as its matrix");
        }
        // Rows are consecutive constants from the named one: "m4x3 oT0, v0, c8" reads c8, c9 and
        // c10 and leaves w at 0.0.
        int first = atoi(base.c_str() + 1);
        int rows = opcode == "m4x4" ? 4 : 3;
        bool four = opcode != "m3x3";
        // The check uses the vertex limit since these instructions exist only in vertex programs.
        if (first + rows > kShaderVertexConstants) {
            return fail("matrix registers out of range");
        }
        expr = "vec4(";
        for (int i = 0; i < 4; ++i) {
            if (i >= rows) {
                expr += ", 0.0";
                continue;
            }
            std::string row;
            // Each row goes through source, so a row given by def reads its own constant.
            if (!source("c" + std::to_string(first + i), row)) {
                return false;
            }
            expr += (i ? ", " : "") + (four ? "dot(" + vector + ", " + row + ")"
                                            : "dot(" + vector + ".xyz, " + row + ".xyz)");
        }
        expr += ")";
        return true;
    }

    // The GLSL expression of an instruction over its sources `s`.
    bool expression(const std::string& opcode, const std::vector<std::string>& ops, const std::string (&s)[3],
                    const std::string& dst, const std::string& sourceRegister, std::string& expr) {
        if (opcode == "mov") {
            expr = s[0];
        } else if (opcode == "add") {
            expr = s[0] + " + " + s[1];
        } else if (opcode == "sub") {
            expr = s[0] + " - " + s[1];
        } else if (opcode == "mul") {
            expr = s[0] + " * " + s[1];
        } else if (opcode == "mad") {
            expr = s[0] + " * " + s[1] + " + " + s[2];
        } else if (opcode == "dp3") {
            // dp3 ignores w of both sources and replicates the dot product into every component.
            expr = "vec4(dot(" + s[0] + ".xyz, " + s[1] + ".xyz))";
        } else if (opcode == "dp4") {
            expr = "vec4(dot(" + s[0] + ", " + s[1] + "))";
        } else if (opcode == "lrp") {
            // mix(s2, s1, s0) is s0·s1 + (1 − s0)·s2, lrp's blend of its second and third sources
            // by the first.
            expr = "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")";
        } else if (opcode == "cmp") {
            // cmp takes s1 where s0 is at least 0 and s2 elsewhere, per component; cnd below
            // compares s0 with 0.5 instead.
            expr = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThanEqual(" + s[0] + ", vec4(0.0))))";
        } else if (opcode == "cnd") {
            expr = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThan(" + s[0] + ", vec4(0.5))))";
        } else if (opcode == "min") {
            expr = "min(" + s[0] + ", " + s[1] + ")";
        } else if (opcode == "max") {
            expr = "max(" + s[0] + ", " + s[1] + ")";
        } else if (opcode == "slt") {
            expr = "vec4(lessThan(" + s[0] + ", " + s[1] + "))";
        } else if (opcode == "sge") {
            expr = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))";
        } else if (opcode == "rcp") {
            // rcp works on the x component only and spreads the result over all four.
            expr = "vec4(kxRcp(" + s[0] + ".x))";
        } else if (opcode == "rsq") {
            // rsq takes the absolute value first so a negative x still gives a finite root.
            expr = "vec4(kxRcp(sqrt(abs(" + s[0] + ".x))))";
        } else if (opcode == "texcrd") {
            if (sourceRegister.empty() || sourceRegister[0] != 't') {
                return fail("texcrd reads a texture coordinate register");
            }
            expr = s[0];
        } else if (opcode == "texld") {
            // ps.1.4: the destination register number is the stage sampled.
            if (dst.size() < 2 || dst[0] != 'r' || dst.size() > 2 || dst[1] > '3') {
                return fail("texld writes r0 to r3");
            }
            // dst is already the GLSL name, so writing r2 samples through kxSample2 at the xy of
            // the source.
            expr = "kxSample" + dst.substr(1) + "(" + s[0] + ".xy)";
        } else if (opcode == "m4x4" || opcode == "m4x3" || opcode == "m3x3") {
            // ops[2] is the raw matrix operand; its parsed form s[1] is not used here.
            return matrixProduct(opcode, ops[2], s[0], expr);
        }
        return true;
    }

    // The result modifier "_x2", "_x4", "_d2" or "_sat" applied to `expr`.
    bool applyModifier(const std::string& modifier, std::string& expr) {
        // Wrapped first so the mask applied in instruction() covers the whole expression.
        expr = "(" + expr + ")";
        if (modifier == "x2") {
            expr = "(2.0 * " + expr + ")";
        } else if (modifier == "x4") {
            expr = "(4.0 * " + expr + ")";
        } else if (modifier == "d2") {
            expr = "(0.5 * " + expr + ")";
        } else if (modifier == "sat") {
            expr = "clamp(" + expr + ", 0.0, 1.0)";
        } else if (!modifier.empty()) {
            return fail("unknown instruction modifier '_" + modifier + "'");
        }
        return true;
    }

    bool instruction(const std::string& text) {
        // The opcode ends at the first space or tab and the rest is the operand list; an
        // instruction modifier follows the first underscore, as in "mul_sat".
        size_t space = text.find_first_of(" \t");
        std::string opcode = space == std::string::npos ? text : text.substr(0, space);
        std::vector<std::string> ops = splitOperands(space == std::string::npos ? "" : text.substr(space + 1));
        for (char& c : opcode) {
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
        size_t underscore = opcode.find('_');
        std::string modifier;
        if (underscore != std::string::npos) {
            modifier = opcode.substr(underscore + 1);
            opcode = opcode.substr(0, underscore);
        }

        // def, nop and, in pixel programs only, phase emit no code of their own.
        if (opcode == "def") {
            return definition(ops);
        }
        if (opcode == "nop") {
            return true;
        }
        if (pixel && opcode == "phase") {
            return true; // registers carry over; nothing else changes between phases here
        }

        const Shape* shape = shapeOf(opcode);
        if (!shape) {
            return fail("unknown instruction '" + opcode + "'");
        }
        // Counts include the destination, so mad needs four operands.
        if (static_cast<int>(ops.size()) != shape->sources + 1) {
            return fail("'" + opcode + "' takes " + std::to_string(shape->sources + 1) + " operands");
        }
        std::string dst;
        std::string mask;
        if (!destination(ops[0], dst, mask)) {
            return false;
        }
        std::string s[3];
        std::string sourceRegister;
        for (int i = 0; i < shape->sources; ++i) {
            // Only the first source's register name is kept, for texcrd's check that it reads a t
            // register.
            if (!source(ops[1 + i], s[i], i == 0 ? &sourceRegister : nullptr)) {
                return false;
            }
        }
        std::string expr;
        if (!expression(opcode, ops, s, dst, sourceRegister, expr) || !applyModifier(modifier, expr)) {
            return false;
        }
        // Each instruction becomes one masked assignment: "add_sat r0.xy, r1, c2" without a def
        // emits "r0.xy = clamp((r1 + kxPsConst[2]), 0.0, 1.0).xy;".
        body += "    " + dst + "." + mask + " = " + expr + "." + mask + ";\n";
        // Any write to r0 or oPos counts, whatever its mask.
        if (dst == (pixel ? "r0" : "kxOPos")) {
            writesResult = true;
        }
        return true;
    }

    bool assemble(const std::string& text) {
        bool sawVersion = false;
        int lastLine = 1; // the last line holding anything, comments too
        size_t pos = 0;
        // Using <= visits the text after the last newline too, even when it is empty; line counts
        // from 1.
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) {
                end = text.size();
            }
            std::string raw = text.substr(pos, end - pos);
            pos = end + 1;
            ++line;
            if (!trim(raw).empty()) {
                lastLine = line;
            }
            // ';' and "//" start comments.
            size_t cut = raw.find(';');
            size_t slashes = raw.find("//");
            // find returns npos when a marker is absent, so the earlier of the two markers wins
            // and a missing one never does.
            if (slashes < cut) {
                cut = slashes;
            }
            std::string statement = trim(cut == std::string::npos ? raw : raw.substr(0, cut));
            if (statement.empty()) {
                continue;
            }
            // The first statement must name the version, which also fixes the register set for
            // every later line.
            if (!sawVersion) {
                if (statement == "ps.1.4") {
                    pixel = true;
                } else if (statement == "vs.1.1") {
                    pixel = false;
                } else {
                    return fail("unsupported shader version '" + statement + "' (vs.1.1 and ps.1.4 are known)");
                }
                sawVersion = true;
                continue;
            }
            if (!instruction(statement)) {
                return false;
            }
        }
        // Text with no statements, or only comments, fails here.
        if (!sawVersion) {
            return fail("missing shader version");
        }
        // A program that never writes its result draws nothing of its own:
        // most often a text that stops early.
        if (!writesResult) {
            // The error points at the last non-blank line rather than at a line past the end.
            line = lastLine;
            return fail(pixel ? "the program ends without writing r0" : "the program ends without writing oPos");
        }
        return true;
    }

    // The GLSL body: def constants in register order, then the main function with every temporary
    // zeroed, the translated instructions and, for pixel programs, r0 as the result.
    std::string glsl() const {
        std::string out;
        for (const auto& def : defs) {
            out += def.second;
        }
        out += pixel ? "vec4 kxPixelMain() {\n" : "void kxVertexMain() {\n";
        int temps = pixel ? 6 : 12;
        for (int i = 0; i < temps; ++i) {
            out += "    vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
        }
        out += body;
        out += pixel ? "    return r0;\n}\n" : "}\n";
        return out;
    }
};

} // namespace

HRESULT D3DXAssembleShader(const void* source, UINT length, DWORD flags, LPD3DXBUFFER* constants,
                           LPD3DXBUFFER* compiled, LPD3DXBUFFER* errors) {
    (void)flags;
    // Every out pointer is cleared first so the caller sees null on any failure; constants is
    // never filled.
    if (constants) {
        *constants = nullptr;
    }
    if (compiled) {
        *compiled = nullptr;
    }
    if (errors) {
        *errors = nullptr;
    }
    if (!source) {
        return D3DERR_INVALIDCALL;
    }
    Assembler assembler;
    // The text is taken as exactly length bytes, not read up to a NUL.
    std::string text(static_cast<const char*>(source), length);
    if (!assembler.assemble(text)) {
        // The error buffer includes the terminating NUL so it can be read as a C string.
        if (errors) {
            *errors = new ID3DXBuffer(assembler.error.c_str(), static_cast<DWORD>(assembler.error.size() + 1));
        }
        return E_FAIL;
    }
    // The version token records the program kind ahead of the GLSL text.
    std::vector<unsigned char> image = kxMakeShaderImage(
        assembler.pixel ? D3DPS_VERSION(1, 4) : D3DVS_VERSION(1, 1), assembler.glsl());
    if (compiled) {
        *compiled = new ID3DXBuffer(image.data(), static_cast<DWORD>(image.size()));
    }
    return D3D_OK;
}

// At least one byte is allocated so a zero-size buffer still has a valid pointer, while mSize
// stays 0.
ID3DXBuffer::ID3DXBuffer(const void* bytes, DWORD size) : mBytes(new unsigned char[size ? size : 1]), mSize(size) {
    if (size) {
        memcpy(mBytes, bytes, size);
    }
}

ID3DXBuffer::~ID3DXBuffer() { delete[] mBytes; }
