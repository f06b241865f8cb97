/*
 * Exercises the command dispatcher through a headless back end. typed_command builds a command
 * from a name, a run mode, parameter names and a handler. The command is added to a table and
 * called with a JSON body or a raw bytes payload. Arguments are read in parameter order, and the
 * first failure yields an "invalid args `key` for command `name`" rejection. Inline commands
 * answer on the caller's thread, and spawned ones go through the app's spawn hook.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "support/headless_backend.h"
#include "support/result_matchers.h"

namespace kelo::core {
namespace {

using headless::Backend;

// A command with every argument type, answering what it received.
Command probe_command(Run run) {
    // The names pair with the handler's arguments in order, and each argument's type decides how
    // it is read. An optional accepts absence or null. std::uint32_t refuses negatives, fractions
    // and strings. Bytes is a sequence of values from 0 to 255.
    return typed_command(
        "probe", run, {"name", "note", "count", "limit", "flag", "data"},
        [](CommandCall&, const std::string& name, const std::optional<std::string>& note, std::uint32_t count,
           std::optional<std::uint32_t> limit, bool flag, Bytes data) -> Result<Json> {
            // The sum checks byte contents as well as length: [1,2,255] gives 258, and the raw
            // bytes 1,0,255 give 256.
            unsigned sum = 0;
            for (auto b : data) sum += b;
            return Json{{"name", name},   {"note", note ? Json(*note) : Json(nullptr)},
                        {"count", count}, {"limit", limit ? Json(*limit) : Json(nullptr)},
                        {"flag", flag},   {"size", data.size()},
                        {"sum", sum}};
        });
}

Command files_command() {
    return typed_command("files_probe", Run::spawned, {"files"},
                         [](CommandCall&, const std::optional<FileList>& files) -> Result<Json> {
                             // An absent key and an explicit null both leave the optional empty
                             // and give "none", while an empty list gives [].
                             if (!files) return Json("none");
                             Json out = Json::array();
                             // Each file is reported as its name and byte count, so
                             // ["a.txt",[104,105]] becomes ["a.txt",2].
                             for (const auto& file : *files) out.push_back(Json{file.name, file.bytes.size()});
                             return out;
                         });
}

Command answering(std::string name, Run run, std::function<Result<Json>()> answer) {
    // Builds a command with no parameters whose reply is the given function's result. It is used
    // to observe threads, exceptions and duplicate names.
    return typed_command(std::move(name), run, [answer = std::move(answer)](CommandCall&) { return answer(); });
}

struct ArgCase {
    std::string_view body;
    std::string_view answer;  // the compact value, or the rejection text
    // True when the call is expected to succeed with that value, false when the answer is a
    // rejection.
    bool ok;
};

TEST(DispatchCommand, TakesEveryArgumentInParameterOrderWithExactErrors) {
    Backend b;
    b.table.add(probe_command(Run::inline_));
    const std::string err = "invalid args ";
    // Reading stops at the first failing parameter, so a body wrong in note, count and flag
    // reports only note. Unnamed keys such as "extra" are ignored. An empty body or a non-object
    // body reads as missing every key. For a repeated key the last value wins.
    const ArgCase cases[] = {
        {R"({"name":"a","count":1,"flag":true,"data":[1,2,255]})",
         R"({"name":"a","note":null,"count":1,"limit":null,"flag":true,"size":3,"sum":258})", true},
        {R"({"name":"a","note":null,"count":1,"limit":null,"flag":false,"data":[],"extra":{"x":[1]}})",
         R"({"name":"a","note":null,"count":1,"limit":null,"flag":false,"size":0,"sum":0})", true},
        {R"({"name":"a","note":"n","count":4294967295,"limit":7,"flag":true,"data":[0]})",
         R"({"name":"a","note":"n","count":4294967295,"limit":7,"flag":true,"size":1,"sum":0})", true},
        {"{}", "invalid args `name` for command `probe`: command probe missing required key name", false},
        {"", "invalid args `name` for command `probe`: command probe missing required key name", false},
        {"[1,2]", "invalid args `name` for command `probe`: command probe missing required key name", false},
        {R"({"name":null})", "invalid args `name` for command `probe`: invalid type: null, expected a string", false},
        {R"({"name":5})", "invalid args `name` for command `probe`: invalid type: integer `5`, expected a string",
         false},
        {R"({"name":"a","note":3,"count":"x","flag":1})",
         "invalid args `note` for command `probe`: invalid type: integer `3`, expected a string", false},
        {R"({"name":"a","count":"x","flag":1})",
         "invalid args `count` for command `probe`: invalid type: string \"x\", expected u32", false},
        {R"({"name":"a","count":-1})",
         "invalid args `count` for command `probe`: invalid value: integer `-1`, expected u32", false},
        {R"({"name":"a","count":1.5})",
         "invalid args `count` for command `probe`: invalid type: floating point `1.5`, expected u32", false},
        {R"({"name":"a","count":1,"limit":null})",
         "invalid args `flag` for command `probe`: command probe missing required key flag", false},
        {R"({"name":"a","count":1,"flag":"yes"})",
         "invalid args `flag` for command `probe`: invalid type: string \"yes\", expected a boolean", false},
        {R"({"name":"a","count":1,"flag":true})",
         "invalid args `data` for command `probe`: command probe missing required key data", false},
        {R"({"name":"a","count":1,"flag":true,"data":[1,300,2]})",
         "invalid args `data` for command `probe`: invalid value: integer `300`, expected u8", false},
        {R"({"name":"a","count":1,"flag":true,"data":[1,-1]})",
         "invalid args `data` for command `probe`: invalid value: integer `-1`, expected u8", false},
        {R"({"name":"a","count":1,"flag":true,"data":"abc"})",
         "invalid args `data` for command `probe`: invalid type: string \"abc\", expected a sequence", false},
        {R"({"name":"a","count":1,"flag":true,"data":null})",
         "invalid args `data` for command `probe`: invalid type: null, expected a sequence", false},
        {R"({"name":"a","count":1,"flag":true,"data":[1,[2]]})",
         "invalid args `data` for command `probe`: invalid type: sequence, expected u8", false},
        {R"({"name":"a","count":1,"flag":true,"data":[9],"data":[1,2]})",
         R"({"name":"a","note":null,"count":1,"limit":null,"flag":true,"size":2,"sum":3})", true},
    };
    for (const auto& c : cases) {
        const auto reply = b.call("probe", std::string(c.body));
        EXPECT_EQ(reply.ok, c.ok) << c.body << " -> " << reply.text;
        EXPECT_EQ(reply.text, c.answer) << c.body;
    }
}

TEST(DispatchCommand, RefusesABytesPayloadForACommandWithoutBytes) {
    Backend b;
    b.table.add(typed_command("named", Run::inline_, {"name"},
                              [](CommandCall&, const std::string& name) -> Result<Json> { return Json(name); }));
    // The third argument sends the text as a raw payload. A command without a Bytes parameter
    // refuses it at its first parameter, while the parameterless is_game_running still answers.
    const auto reply = b.call("named", "\x01\x02", true);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text,
              "invalid args `name` for command `named`: command named expected a value for key name but "
              "the IPC call used a bytes payload");
    EXPECT_TRUE(b.call("is_game_running", "\x01", true).ok);
}

struct RawCase {
    std::string_view payload;
    std::string_view arguments;
    std::string_view answer;  // the compact value, or the rejection text
};

TEST(DispatchCommand, TakesABytesPayloadAsTheBytesArgumentAndTheRestBesideIt) {
    Backend b;
    b.table.add(probe_command(Run::spawned));
    // A raw payload fills the Bytes parameter, and the JSON arguments supply the rest. In the
    // second case the empty payload is used and the "data":[7] key is not read. Empty arguments
    // still miss every required key.
    const RawCase cases[] = {
        {std::string_view("\x01\x00\xff", 3), R"({"name":"a","count":1,"flag":true})",
         R"({"name":"a","note":null,"count":1,"limit":null,"flag":true,"size":3,"sum":256})"},
        {"", R"({"name":"a","count":1,"flag":false,"data":[7]})",
         R"({"name":"a","note":null,"count":1,"limit":null,"flag":false,"size":0,"sum":0})"},
        {"x", "", "invalid args `name` for command `probe`: command probe missing required key name"},
        {"x", R"({"name":5})",
         "invalid args `name` for command `probe`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        // CallBody is built from the argument text, a true flag alongside the payload, and the
        // payload bytes.
        const auto reply = b.back_end.call_with_body(
            "probe", CallBody{std::string(c.arguments), true, Bytes(c.payload.begin(), c.payload.end())});
        EXPECT_EQ(reply.text, c.answer) << c.arguments;
    }
}

TEST(DispatchCommand, ReadsFileListsIntoBuffers) {
    Backend b;
    b.table.add(files_command());
    // A file list is a sequence of [name, bytes] pairs. A pair of another length, a non-string
    // name or a byte above 255 is refused under the list's own key.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{}", R"("none")"},
        {R"({"files":null})", R"("none")"},
        {R"({"files":[]})", "[]"},
        {R"({"files":[["a.txt",[104,105]],["empty",[]],["b",[1,2,3]]]})", R"([["a.txt",2],["empty",0],["b",3]])"},
        {R"({"files":[["a"]]})",
         "invalid args `files` for command `files_probe`: invalid length 1, expected a tuple of size 2"},
        {R"({"files":[[1,[1]]]})",
         "invalid args `files` for command `files_probe`: invalid type: integer `1`, expected a string"},
        {R"({"files":[["a",[256]]]})",
         "invalid args `files` for command `files_probe`: invalid value: integer `256`, expected u8"},
        {R"({"files":"x"})",
         "invalid args `files` for command `files_probe`: invalid type: string \"x\", expected a sequence"},
    };
    for (const auto& [body, answer] : cases) EXPECT_EQ(b.call("files_probe", std::string(body)).text, answer) << body;
}

TEST(CommandTable, RefusesANameAddedTwice) {
    // The threadsafe style re-runs the test binary for the death check instead of forking a
    // process that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // add_settings_commands already adds select_version, so adding it again must abort with a
    // message naming it.
    EXPECT_DEATH(
        {
            CommandTable table;
            add_settings_commands(table);
            table.add(answering("select_version", Run::inline_, [] { return Json(nullptr); }));
        },
        "the command select_version is added to the table twice");
}

TEST(ReadCommandArgs, RefusesBytesAboveTheCap) {
    const std::vector<Param> params = {param<Bytes>("fileBytes")};
    // The fourth argument is the byte cap: four bytes pass a cap of 4, and five are refused with
    // the cap in the message.
    EXPECT_TRUE(read_command_args("import_modpack", params, {R"({"fileBytes":[1,2,3,4]})"}, 4));
    auto big = read_command_args("import_modpack", params, {R"({"fileBytes":[1,2,3,4,5]})"}, 4);
    ASSERT_THAT(
        big,
        FailsWith(
            "invalid args `fileBytes` for command `import_modpack`: the bytes are larger than the limit of 4 bytes"));
    const std::vector<Param> files = {param<std::optional<FileList>>("files")};
    // A file list is held to the cap in total: files of 3 and 2 bytes each fit under 4, but
    // together exceed it.
    EXPECT_FALSE(read_command_args("create_instance", files, {R"({"files":[["a",[1,2,3]],["b",[4,5]]]})"}, 4));
    // A raw payload is held to the same cap.
    EXPECT_TRUE(read_command_args("import_modpack", params, {"", true, Bytes(4, 1)}, 4));
    ASSERT_THAT(
        read_command_args("import_modpack", params, {"", true, Bytes(5, 1)}, 4),
        FailsWith(
            "invalid args `fileBytes` for command `import_modpack`: the bytes are larger than the limit of 4 bytes"));
}

TEST(DispatchCommand, ACommandsOwnBytesLimitRefusesALargerArgumentWithItsText) {
    Backend b;
    b.table.add(typed_command("small", Run::spawned, {"data"}, [](CommandCall&, Bytes data) -> Result<Json> {
                    return Json(data.size());
                }).limit_bytes(4, "four bytes at most"));
    const std::tuple<std::string, bool, std::string> cases[] = {
        {"1234", true, "4"},
        {"12345", true, "four bytes at most"},
        {R"({"data":[1,2,3,4]})", false, "4"},
        {R"({"data":[1,2,3,4,5]})", false, "four bytes at most"},
    };
    for (const auto& [body, raw, answer] : cases) EXPECT_EQ(b.call("small", body, raw).text, answer) << body;
    // bytes_limit_of reads a command's limit from the table. A command without its own limit
    // reports kMaxBytesArgument.
    const BytesLimit limit = bytes_limit_of(b.table, "small");
    EXPECT_EQ(limit.max, 4u);
    EXPECT_EQ(limit.refusal, "four bytes at most");
    EXPECT_EQ(bytes_limit_of(b.table, "is_game_running").max, kMaxBytesArgument);
}

TEST(DispatchCommand, ARawPayloadBecomesTheBytesArgumentWithoutACopy) {
    Backend b;
    const std::uint8_t* received = nullptr;
    b.table.add(typed_command("keep", Run::spawned, {"data"}, [&received](CommandCall&, Bytes data) -> Result<Json> {
        received = data.data();
        return Json(nullptr);
    }));
    // The buffer's address is recorded before the move. The handler seeing the same address shows
    // the payload reached it without a copy.
    Bytes payload(std::size_t{1} << 20, 7);
    const std::uint8_t* sent = payload.data();
    EXPECT_TRUE(b.back_end.call_with_body("keep", CallBody{"", true, std::move(payload)}).ok);
    EXPECT_EQ(received, sent);
}

TEST(ReadCommandArgs, SkipsMembersNoParameterReads) {
    // The unread member nests 100000 arrays deep, yet the read of "id" still succeeds.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    auto args = read_command_args("select_profile", {param<std::string>("id")},
                                  {R"({"unused":)" + deep + R"(,"other":{"a":[1,[2,{"b":3}]]},"id":"p"})"});
    ASSERT_THAT(args, IsOk());
    ASSERT_EQ(args->size(), 1u);
    EXPECT_EQ(std::any_cast<const std::string&>(args->front()), "p");
}

TEST(ReadCommandArgs, TakesALargeByteArrayIntoOneBuffer) {
    std::string body = R"({"fileBytes":[)";
    // The list holds 2^20 values, each i mod 256, so index 257 holds 1.
    constexpr std::size_t kCount = 1 << 20;
    for (std::size_t i = 0; i < kCount; ++i) {
        body += std::to_string(i % 256);
        body += i + 1 < kCount ? "," : "]}";
    }
    auto args = read_command_args("import_modpack", {param<Bytes>("fileBytes")}, {body});
    ASSERT_THAT(args, IsOk());
    ASSERT_EQ(args->size(), 1u);
    const Bytes& bytes = std::any_cast<const Bytes&>(args->front());
    ASSERT_EQ(bytes.size(), kCount);
    EXPECT_EQ(bytes[257], 1);
}

TEST(DispatchCommand, UnknownNamesAreLeftToTheFrontEnd) {
    Backend b;
    // Names match exactly, so a case change or a trailing space makes a name unknown.
    // dispatch_command then returns false without calling the reply, and the test back end answers
    // "Command <name> not found".
    for (std::string name : {"Get_launcher_state", "get_launcher_state ", "nope"}) {
        bool answered = false;
        EXPECT_FALSE(dispatch_command(b.table, b.state, b.app, {name, {}, [&](CommandReply) { answered = true; }}));
        EXPECT_FALSE(answered);
        EXPECT_EQ(b.call(name).text, "Command " + name + " not found");
    }
}

TEST(DispatchCommand, InlineCommandsAnswerOnTheCallingThreadAndSpawnedOnesOnATask) {
    Backend b;
    const auto here = std::this_thread::get_id();
    std::thread::id inline_thread, task_thread;
    b.table.add(answering("inline_probe", Run::inline_, [&] {
        inline_thread = std::this_thread::get_id();
        return Json(nullptr);
    }));
    b.table.add(answering("task_probe", Run::spawned, [&] {
        task_thread = std::this_thread::get_id();
        return Json(nullptr);
    }));
    bool answered_before_return = false;
    // An inline command's reply callback has already run, on this thread, by the time
    // dispatch_command returns.
    EXPECT_TRUE(dispatch_command(b.table, b.state, b.app,
                                 {"inline_probe", {}, [&](CommandReply) { answered_before_return = true; }}));
    EXPECT_TRUE(answered_before_return);
    EXPECT_EQ(inline_thread, here);
    // The spawned handler records a thread id different from the caller's.
    EXPECT_EQ(b.call("task_probe").text, "null");
    EXPECT_NE(task_thread, here);
}

TEST(DispatchCommand, AnExceptionBecomesTheRejectionAndPoisonsTheLockItHeld) {
    Backend b;
    b.table.add(answering("throws", Run::spawned, []() -> Result<Json> { throw std::runtime_error("broken"); }));
    b.table.add(typed_command("throws_in_settings", Run::spawned, [](CommandCall& call) -> Result<Json> {
        // The exception escapes while with holds the launcher state lock. Later commands that
        // touch that state are then refused with the poisoned-lock text, whereas the earlier throw
        // outside the lock left get_launcher_state working.
        return call.state.launcher_state.with(
            [](LauncherState&) -> Result<Json> { throw std::runtime_error("failed inside"); });
    }));
    EXPECT_EQ(b.call("throws").text, "broken");
    EXPECT_TRUE(b.call("get_launcher_state").ok);
    const auto failed = b.call("throws_in_settings");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.text, "failed inside");
    for (const char* name : {"get_launcher_state", "select_profile"}) {
        const auto reply = b.call(name, R"({"id":"x"})");
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, "poisoned lock: another task failed inside") << name;
    }
}

TEST(DispatchCommand, ATaskThatNeverRunsIsStillAnswered) {
    Backend b;
    b.table.add(answering("task_probe", Run::spawned, [] { return Json(1); }));
    std::vector<CommandReply> replies;
    // spawn discards the task without running it, yet exactly one failed reply is still produced,
    // so the caller is never left waiting.
    b.app.spawn = [](std::function<void()>) {};  // the pool drops the task
    EXPECT_TRUE(dispatch_command(b.table, b.state, b.app,
                                 {"task_probe", {}, [&](CommandReply reply) { replies.push_back(reply); }}));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].ok);
}

}  // namespace
}  // namespace kelo::core
