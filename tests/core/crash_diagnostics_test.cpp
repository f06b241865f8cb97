/*
 * Checks that crash diagnostics serialize to compact JSON with the keys in one fixed order,
 * opening with a hasCrashed flag written as true, and that new_crash_action copies its four texts
 * into the action's fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/crash_diagnostics.h"

namespace kelo::core {
namespace {

TEST(SerializeCrashDiagnostics, WritesTheCompactFormInKeyOrder) {
    CrashDiagnostics diagnostics;
    diagnostics.exitCode = -1;
    diagnostics.reason = "Falta memoria";
    // In the output the quotes inside the tail become \" and its newline becomes \n.
    diagnostics.tail = "line \"one\"\nline two";
    diagnostics.culprits = {"sodium", "iris"};
    // The accented hint text is written through as is, not as an escape sequence.
    diagnostics.actions = {new_crash_action("set-ram", "Subir RAM", "6144", "Más memoria"),
                           new_crash_action("open-folder", "Abrir", "", "Carpeta")};
    EXPECT_EQ(serialize_crash_diagnostics(diagnostics),
              "{\"hasCrashed\":true,\"exitCode\":-1,\"reason\":\"Falta memoria\","
              "\"tail\":\"line \\\"one\\\"\\nline two\",\"culprits\":[\"sodium\",\"iris\"],"
              "\"actions\":[{\"kind\":\"set-ram\",\"label\":\"Subir RAM\",\"arg\":\"6144\",\"hint\":\"Más memoria\"},"
              "{\"kind\":\"open-folder\",\"label\":\"Abrir\",\"arg\":\"\",\"hint\":\"Carpeta\"}]}");
}

TEST(SerializeCrashDiagnostics, WritesAMissingExitCodeAsNullAndNoCulpritsAsAnEmptyList) {
    CrashDiagnostics diagnostics;
    diagnostics.reason = "r";
    diagnostics.actions = {new_crash_action("open-folder", "l", "", "h")};
    EXPECT_EQ(serialize_crash_diagnostics(diagnostics),
              "{\"hasCrashed\":true,\"exitCode\":null,\"reason\":\"r\",\"tail\":\"\",\"culprits\":[],"
              "\"actions\":[{\"kind\":\"open-folder\",\"label\":\"l\",\"arg\":\"\",\"hint\":\"h\"}]}");
    // With no exit code set, it serializes as null. The largest 32-bit signed value is written as
    // its plain digits, followed by the next key's comma.
    diagnostics.exitCode = 2147483647;
    EXPECT_NE(serialize_crash_diagnostics(diagnostics).find("\"exitCode\":2147483647,"), std::string::npos);
}

TEST(NewCrashAction, CopiesItsFourTexts) {
    const CrashAction action = new_crash_action("open-url", "Drivers", "http://127.0.0.1/x", "Actualiza");
    EXPECT_EQ(action.kind, "open-url");
    EXPECT_EQ(action.label, "Drivers");
    EXPECT_EQ(action.arg, "http://127.0.0.1/x");
    EXPECT_EQ(action.hint, "Actualiza");
}

}  // namespace
}  // namespace kelo::core
