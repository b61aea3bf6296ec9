#pragma once

#include "platform/FormView.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quillbox::test {

// The core's side of a form in a view's test: every report as one line, such as "focus 2",
// "key 1 Tab", "key 1 Shift+Ctrl+Enter", "text 1 abc", "item 3 2" or "moved". It takes every key as the
// form's own unless told not to.
class TFormEventLog final : public IFormEvents
{
public:
    void Activated() noexcept override { Log.push_back("activated"); }
    void CloseRequested() noexcept override { Log.push_back("close"); }
    void FocusEntered(int control) noexcept override { Log.push_back("focus " + std::to_string(control)); }
    void Clicked(int control) noexcept override { Log.push_back("click " + std::to_string(control)); }
    bool KeyPressed(int control, TKey key, TShiftState shift) noexcept override
    {
        static const char* const names[] = {"Enter", "Escape", "Tab"};
        std::string line = "key " + std::to_string(control) + " ";
        for (const auto& [flag, name] : {std::pair{ssShift, "Shift+"}, {ssCtrl, "Ctrl+"}, {ssAlt, "Alt+"}})
            if ((shift & flag) != 0)
                line += name;
        Log.push_back(line + names[static_cast<int>(key)]);
        return TakeKeys;
    }
    void TextEdited(int control, const std::string& text) noexcept override
    {
        Log.push_back("text " + std::to_string(control) + " " + text);
    }
    void ItemSelected(int control, int index) noexcept override
    {
        Log.push_back("item " + std::to_string(control) + " " + std::to_string(index));
    }
    void Moved(TRect bounds) noexcept override
    {
        Log.push_back("moved");
        LastMoved = bounds;
    }

    // The reports of the user's actions: without activations and moves, which the window system
    // sends when it sees fit.
    std::vector<std::string> Actions() const
    {
        std::vector<std::string> actions;
        for (const std::string& line : Log)
            if (line != "activated" && line != "moved")
                actions.push_back(line);
        return actions;
    }
    bool Has(const std::string& line) const { return std::find(Log.begin(), Log.end(), line) != Log.end(); }

    std::vector<std::string> Log;
    TRect LastMoved;
    bool TakeKeys = true;
};

} // namespace quillbox::test
