#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

// What the end-to-end suite waits for inside Wine before it types: a state of Quillbox's windows that
// makes the next key land where a user's would, instead of a fixed pause that a busy machine outruns.
// Each returns 0 once the state holds, 1 when it has not come within 20 s.
namespace quillbox::e2e {

// A window's class name.
std::wstring ClassOf(HWND wnd);
// Polls the condition until it holds (0) or `patience` has passed (1).
int WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = std::chrono::seconds(20));

// A popup menu is shown and its thread's menu loop has begun: Wine maps the menu's window a moment
// before that loop takes the keyboard, and a key in between is lost.
int WaitForMenuLoop();
// A combo box's drop-down list is shown (shown) or no such list is shown any more (!shown).
int WaitForDropDownList(bool shown);
// The window captioned so is the active window and the keyboard focus is on it or one of its controls.
int WaitForFocusIn(const wchar_t* caption);
// The head of the clipboard viewer chain is a window of that class: its program has joined the chain.
int WaitForViewerClass(const wchar_t* className);

} // namespace quillbox::e2e
