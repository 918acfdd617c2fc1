// Whether the window can be shown, from the environment alone: a display that is named but whose
// socket is gone must answer false, or Qt would abort the process on start.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/qt/QtDisplay.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {

// An unset variable is null; RUNTIME in a value stands for a fresh folder, which holds a file
// named "wayland-test" when `socket` is set.
struct DisplayCase {
    const char* name;
    const char* platform;
    const char* wayland;
    const char* runtime;
    bool socket;
    const char* display;
    bool expected;
};

class QtDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(QtDisplay, AnswersFromTheEnvironment)
{
    const DisplayCase& c = GetParam();
    TempDir folder;
    if (c.socket) folder.Write("wayland-test", "");
    const auto expand = [&](const char* value) {
        std::string text = value;
        if (const auto at = text.find("RUNTIME"); at != std::string::npos) text.replace(at, 7, folder.Path().string());
        return text;
    };
    ScopedEnvironment platform("QT_QPA_PLATFORM");
    ScopedEnvironment wayland("WAYLAND_DISPLAY");
    ScopedEnvironment runtime("XDG_RUNTIME_DIR");
    ScopedEnvironment display("DISPLAY");
    for (auto [variable, value] :
         {std::pair{&platform, c.platform}, {&wayland, c.wayland}, {&runtime, c.runtime}, {&display, c.display}}) {
        if (value) variable->Set(expand(value));
        else variable->Unset();
    }
    EXPECT_EQ(HasDisplay(), c.expected);
}

// Display 54321 stands for a local X display whose socket is not there.
INSTANTIATE_TEST_SUITE_P(
    Cases, QtDisplay,
    testing::Values(
        DisplayCase{"nothingNamed", nullptr, nullptr, nullptr, false, nullptr, false},
        DisplayCase{"aPlatformNamed", "offscreen", nullptr, nullptr, false, nullptr, true},
        DisplayCase{"anEmptyPlatformIsNone", "", nullptr, nullptr, false, nullptr, false},
        DisplayCase{"waylandSocketInTheRuntimeFolder", nullptr, "wayland-test", "RUNTIME", true, nullptr, true},
        DisplayCase{"waylandSocketGone", nullptr, "wayland-test", "RUNTIME", false, nullptr, false},
        DisplayCase{"waylandSocketByPath", nullptr, "RUNTIME/wayland-test", nullptr, true, nullptr, true},
        DisplayCase{"waylandGoneFallsBackToX", nullptr, "wayland-test", "RUNTIME", false, "elsewhere:0", true},
        DisplayCase{"xOnAnotherHost", nullptr, nullptr, nullptr, false, "elsewhere:0", true},
        DisplayCase{"localXSocketGone", nullptr, nullptr, nullptr, false, ":54321", false},
        DisplayCase{"localXScreenSocketGone", nullptr, nullptr, nullptr, false, ":54321.1", false},
        DisplayCase{"unixPrefixedSocketGone", nullptr, nullptr, nullptr, false, "unix:54321", false},
        DisplayCase{"anEmptyDisplayIsNone", nullptr, nullptr, nullptr, false, "", false}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

}  // namespace
