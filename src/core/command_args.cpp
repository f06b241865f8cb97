/*
 * Turns a command call's body into one value per declared parameter, in parameter order.
 * ArgsScanner receives the JSON as SAX events and builds a tree of only the members that
 * parameters read. It diverts the byte arrays of bytes and files parameters straight into byte
 * buffers, so a large file never becomes one JSON node per byte. read_command_args then walks the
 * parameters and takes each value from the tree, the diverted buffers or a raw payload.
 */
#include "core/command_args.h"

#include <map>
#include <stdexcept>

namespace kelo::core {
namespace {

// Thrown from inside the parse to stop it at once when a member's bytes pass the limit; it carries
// that member's key.
struct BytesTooLarge {
    std::string key;
};

// The call's JSON as nodes, except the elements of bytes arguments that are integers
// 0 to 255: those go into `bytes` / `files` and leave their arrays empty. Any other element
// stays in its array, so that reading the array afterwards names the first bad one.
class ArgsScanner {
public:
    ArgsScanner(const std::vector<Param>& params, std::size_t max_bytes) : params_(params), max_bytes_(max_bytes) {}

    Json root;
    std::map<std::string, Bytes> bytes;
    std::map<std::string, std::vector<Bytes>> files;
    // The parser's message after a syntax error.
    std::string error;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return add(Json(value)); }
    bool string(std::string& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }

    bool number_unsigned(Json::number_unsigned_t value) {
        // The library reports only nonnegative integers here, so negative numbers and values above
        // 255 stay as nodes in the array. With a limit of 3, the fourth byte of [1,2,3,4] throws.
        if (!skipping() && !stack_.empty() && stack_.back().capture && value <= 255) {
            // A captured element still counts as a child, so pair indexes taken from children stay
            // right.
            ++stack_.back().children;
            if (++captured_[top_key_] > max_bytes_) throw BytesTooLarge{top_key_};
            stack_.back().capture->push_back(static_cast<std::uint8_t>(value));
            return true;
        }
        return add(Json(value));
    }

    bool start_object(std::size_t) { return open(Json::object(), nullptr); }
    bool start_array(std::size_t) { return open(Json::array(), capture_for_new_array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& name) {
        // A size of 1 means the key is a member of the root object. A repeated key drops what the
        // earlier one captured, just as place overwrites its node.
        if (stack_.size() == 1) {
            top_key_ = name;
            bytes.erase(name);
            files.erase(name);
            captured_.erase(name);
            // Members no parameter reads are parsed but not kept.
            skip_member_ = !is_param(name);
        }
        stack_.back().key = std::move(name);
        return true;
    }

    // Returning false makes the parse stop, and sax_parse then returns false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) {
        error = failure.what();
        return false;
    }

private:
    // node is null for a container inside a skipped member; children counts the elements placed so
    // far; key is the object member about to be filled.
    struct Frame {
        Json* node;
        Bytes* capture = nullptr;
        std::size_t children = 0;
        std::string key;
    };

    bool is_param(const std::string& key) const {
        for (const auto& p : params_) {
            if (p.key == key) return true;
        }
        return false;
    }

    // Also true directly under the root for a member no parameter reads, so its scalars and
    // containers go nowhere.
    bool skipping() const {
        return !stack_.empty() && (stack_.back().node == nullptr || (stack_.size() == 1 && skip_member_));
    }

    ArgShape shape_of(const std::string& key) const {
        for (const auto& p : params_) {
            if (p.key == key) return p.shape;
        }
        return ArgShape::value;
    }

    Bytes* capture_for_new_array() {
        // The new array's frame is not pushed yet, so depth is its nesting level: 1 for a member's
        // value, 2 for an element of it, 3 for an element of that.
        const std::size_t depth = stack_.size();
        if (depth == 0 || skipping()) return nullptr;
        const ArgShape shape = shape_of(top_key_);
        if (depth == 1 && shape == ArgShape::bytes) return &bytes[top_key_];
        if (shape != ArgShape::files || depth < 2 || !stack_[1].node->is_array()) return nullptr;
        if (depth == 2) {
            // The pair is placed after this call, so children is still its index: the second pair
            // of a files array resizes the list to 2.
            files[top_key_].resize(stack_[1].children + 1);
            return nullptr;
        }
        // The second element of a [name, bytes] pair.
        if (depth == 3 && stack_[2].node->is_array() && stack_[2].children == 1)
            return &files[top_key_][stack_[1].children - 1];
        return nullptr;
    }

    Json* place(Json value) {
        Frame& top = stack_.back();
        ++top.children;
        if (top.node->is_array()) {
            top.node->push_back(std::move(value));
            // The pointer stays valid while the child's frame is open, because nothing is added to
            // the parent until the child closes.
            return &top.node->back();
        }
        Json& slot = (*top.node)[top.key];
        // A repeated object key replaces the earlier value.
        slot = std::move(value);
        return &slot;
    }

    bool add(Json value) {
        // A scalar body such as 5 becomes the root and is later treated as having no object.
        if (stack_.empty()) {
            root = std::move(value);
            return true;
        }
        if (!skipping()) place(std::move(value));
        return true;
    }

    bool open(Json container, Bytes* capture) {
        Json* node = nullptr;
        if (skipping()) {
            // A placeholder frame keeps the opens and closes paired for the skipped content.
            stack_.push_back(Frame{nullptr, nullptr, 0, {}});
            return true;
        }
        if (stack_.empty()) {
            root = std::move(container);
            node = &root;
        } else {
            node = place(std::move(container));
        }
        stack_.push_back(Frame{node, capture, 0, {}});
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    const std::vector<Param>& params_;
    const std::size_t max_bytes_;
    std::vector<Frame> stack_;
    std::string top_key_;
    bool skip_member_ = false;
    std::map<std::string, std::size_t> captured_;
};

std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(cause);
}

Result<Bytes> take_bytes(const Json& value, Bytes* captured) {
    // An empty array is either one whose every element was captured or one that was empty from the
    // start; when nothing was captured, the bytes are empty.
    if (value.is_array() && value.empty()) return captured ? std::move(*captured) : Bytes();
    auto read = read_json_value<Bytes>(value);  // names the first element that is not a byte
    if (!read) return fail(read.error());
    return std::move(*read);
}

Result<std::optional<FileList>> take_files(const Json& value, std::vector<Bytes>* captured) {
    if (value.is_null()) return std::optional<FileList>();
    if (!value.is_array()) {
        // Reading as a sequence here only serves to take the library's own type error text.
        auto read = read_json_value<std::vector<Json>>(value);
        return fail(read ? "invalid type: expected a sequence" : read.error());
    }
    FileList list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Json& pair = value[i];
        if (!pair.is_array()) {
            auto read = read_json_value<std::vector<Json>>(pair);
            return fail(read ? "invalid type: expected a tuple of size 2" : read.error());
        }
        // For example, a three-element pair fails as "invalid length 3, expected a tuple of size
        // 2".
        if (pair.size() != 2)
            return fail("invalid length " + std::to_string(pair.size()) + ", expected a tuple of size 2");
        auto name = read_json_value<std::string>(pair[0]);
        if (!name) return fail(name.error());
        // Pair i takes the bytes captured for index i, when the scanner captured any.
        Bytes* bytes = captured && i < captured->size() ? &(*captured)[i] : nullptr;
        auto content = take_bytes(pair[1], bytes);
        if (!content) return fail(content.error());
        list.push_back(NamedFile{std::move(*name), std::move(*content)});
    }
    return std::optional<FileList>(std::move(list));
}

const Param* raw_bytes_param(const std::vector<Param>& params) {
    for (const Param& p : params)
        if (p.shape == ArgShape::bytes) return &p;
    return nullptr;
}

}  // namespace

std::string bytes_too_large_text(std::string_view command, std::string_view key, const BytesLimit& limit) {
    if (!limit.refusal.empty()) return limit.refusal;
    return invalid_args(key, command,
                        "the bytes are larger than the limit of " + std::to_string(limit.max) + " bytes");
}

Result<ArgValues> read_command_args(std::string_view command, const std::vector<Param>& params, CallBody body,
                                    const BytesLimit& limit) {
    const std::size_t max_bytes = limit.max;
    ArgValues args;
    // With no parameters, the body is not looked at.
    if (params.empty()) return args;
    // Only the first bytes parameter receives a raw payload; a raw call to a command with none is
    // refused, naming its first parameter.
    const Param* raw_target = body.raw ? raw_bytes_param(params) : nullptr;
    if (body.raw && !raw_target) {
        const auto& key = params.front().key;
        return fail(invalid_args(key, command,
                                 "command " + std::string(command) + " expected a value for key " + key +
                                     " but the IPC call used a bytes payload"));
    }
    // The payload is checked before any parsing, so an oversized raw body fails without its
    // arguments being read.
    if (raw_target && body.payload.size() > max_bytes)
        return fail(bytes_too_large_text(command, raw_target->key, limit));

    ArgsScanner scanner(params, max_bytes);
    if (!body.text.empty()) {
        try {
            if (!Json::sax_parse(body.text, &scanner)) return fail(scanner.error);
        } catch (const BytesTooLarge& large) {
            return fail(bytes_too_large_text(command, large.key, limit));
        }
    }
    // An empty text or a non-object root leaves no object, so every parameter counts as absent.
    const Json* object = scanner.root.is_object() ? &scanner.root : nullptr;

    for (const Param& p : params) {
        if (&p == raw_target) {
            args.push_back(std::move(body.payload));
            continue;
        }
        const auto found = object ? object->find(p.key) : Json::const_iterator();
        const bool present = object && found != object->end();
        // A null counts as absent only for optional bytes and files parameters; a value parameter
        // gets the null passed to its reader.
        if (!present || (p.optional && found->is_null() && p.shape != ArgShape::value)) {
            if (!p.optional)
                return fail(invalid_args(p.key, command,
                                         "command " + std::string(command) + " missing required key " + p.key));
            args.push_back(p.absent());
            continue;
        }
        const Json& value = *found;
        if (p.shape == ArgShape::bytes) {
            auto it = scanner.bytes.find(p.key);
            auto read = take_bytes(value, it == scanner.bytes.end() ? nullptr : &it->second);
            if (!read) return fail(invalid_args(p.key, command, read.error()));
            args.push_back(std::move(*read));
        } else if (p.shape == ArgShape::files) {
            auto it = scanner.files.find(p.key);
            auto read = take_files(value, it == scanner.files.end() ? nullptr : &it->second);
            if (!read) return fail(invalid_args(p.key, command, read.error()));
            args.push_back(std::move(*read));
        } else {
            auto read = p.read(value);
            if (!read) return fail(invalid_args(p.key, command, read.error()));
            args.push_back(std::move(*read));
        }
    }
    return args;
}

}  // namespace kelo::core
