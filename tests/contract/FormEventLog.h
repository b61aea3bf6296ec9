#pragma once

#include "platform/FormView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillbox::test {

// The core's side of a form in a view's test: every report as one line, such as "focus 2",
// "key 1 Tab", "text 1 abc", "item 3 2" or "moved".
class TFormEventLog final : public IFormEvents
{
public:
    void Activated() noexcept override { Log.push_back("activated"); }
    void CloseRequested() noexcept override { Log.push_back("close"); }
    void FocusEntered(int control) noexcept override { Log.push_back("focus " + std::to_string(control)); }
    void Clicked(int control) noexcept override { Log.push_back("click " + std::to_string(control)); }
    void KeyPressed(int control, TKey key) noexcept override
    {
        static const char* const names[] = {"Enter", "Escape", "Tab", "ShiftTab"};
        Log.push_back("key " + std::to_string(control) + " " + names[static_cast<int>(key)]);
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
};

} // namespace quillbox::test
