/*
 * Simulates the core's forms. Each TFakeFormView registers with its TFakeForms and keeps a z-order
 * stack that Show, Hide and BringToFront update. RunLoop stands in for a message loop: it
 * dispatches posted work first and then the test's scripted actions, while TakeMenuChoice lets an
 * open menu consume the next action. The view shown just before a loop starts becomes modal for
 * that loop. Unexpected requests are reported through gtest without stopping the test.
 */
#include "fake/FakeForms.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace quillbox::test {

TFakeFormView::TFakeFormView(TFakeForms& owner, const TFormDesc& desc, IFormEvents& events)
    : Desc(desc), Events(events), Bounds(desc.Bounds), FOwner(owner)
{
    for (std::size_t i = 0; i < desc.Controls.size(); ++i)
        if (desc.Controls[i].Default)
            DefaultLook = static_cast<int>(i);
    for (const auto& control : desc.Controls) {
        Texts.push_back(control.Caption);
        ItemIndexes.push_back(-1);
        ControlBounds.push_back(control.Bounds);
    }
    FOwner.FViews.push_back(this);
}

TFakeFormView::~TFakeFormView()
{
    auto& views = FOwner.FViews;
    // Removing the view from both lists keeps the owner from holding a pointer to a destroyed
    // view.
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    auto& stack = FOwner.FStack;
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void TFakeFormView::SetControlBounds(int control, TRect bounds)
{
    ControlBounds.at(static_cast<std::size_t>(control)) = bounds;
}

void TFakeFormView::SetWordWrap(int control, bool wordWrap)
{
    Desc.Controls.at(static_cast<std::size_t>(control)).WordWrap = wordWrap;
}

TSize TFakeFormView::TextExtent(int control, const std::string& text, std::int32_t wrapWidth)
{
    // Lines break at spaces; a word wider than the width takes a line of its own.
    static_cast<void>(Texts.at(static_cast<std::size_t>(control)));
    std::vector<std::int32_t> words;
    std::int32_t chars = 0;
    for (const char c : text) {
        if (c == ' ' && wrapWidth > 0) {
            words.push_back(chars);
            chars = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++chars;
        }
    }
    words.push_back(chars);
    std::int32_t widest = 0;
    std::int32_t line = -1;
    std::int32_t lines = 1;
    for (const std::int32_t word : words) {
        // Example with wrapWidth 4*KCharWidth: "ab cd" gives words of 2 and 2. The first line is 2
        // characters, and joining the second makes 5 > 4, so it breaks, giving 2 characters wide
        // and 2 lines.
        const std::int32_t joined = line < 0 ? word * KCharWidth : line + (1 + word) * KCharWidth;
        // The first word of a line is always placed, so a word that is too wide overflows rather
        // than splitting.
        if (line >= 0 && joined > wrapWidth) {
            ++lines;
            line = word * KCharWidth;
        } else {
            line = joined;
        }
        widest = std::max(widest, line);
    }
    return {widest, lines * KLineHeight};
}

void TFakeFormView::Show()
{
    Visible = true;
    ++Showings;
    // Marks this view as the one the next RunLoop makes modal.
    FOwner.FShownBeforeLoop = this;
    FOwner.FStack.push_back(this);
    Events.Activated();
}

void TFakeFormView::Hide()
{
    Visible = false;
    Modal = false;
    Focused = -1;
    if (FOwner.FShownBeforeLoop == this)
        FOwner.FShownBeforeLoop = nullptr;
    auto& stack = FOwner.FStack;
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void TFakeFormView::BringToFront()
{
    ++BroughtToFront;
    auto& stack = FOwner.FStack;
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    stack.push_back(this);
}

void TFakeFormView::SetFocus(int control)
{
    // FocusEntered fires only on a real change of focus in a shown form.
    if (!Visible || control == Focused)
        return;
    Focused = control;
    Events.FocusEntered(control);
}

void TFakeFormView::SetItemIndex(int control, int index)
{
    const auto& items = Desc.Controls.at(static_cast<std::size_t>(control)).Items;
    // ADD_FAILURE does not stop the test, so the index is still stored; -1 means no item is shown.
    if (index < -1 || (index >= 0 && static_cast<std::size_t>(index) >= items.size()))
        ADD_FAILURE() << "the core asked list " << control << " to show item " << index << " of " << items.size();
    ItemIndexes.at(static_cast<std::size_t>(control)) = index;
}

int TFakeFormView::Find(const std::string& caption) const
{
    for (std::size_t i = 0; i < Desc.Controls.size(); ++i)
        if (Texts[i] == caption && Desc.Controls[i].Kind != TControlKind::Edit)
            return static_cast<int>(i);
    return -1;
}

int TFakeFormView::NthOf(TControlKind kind, int n) const
{
    for (std::size_t i = 0; i < Desc.Controls.size(); ++i)
        if (Desc.Controls[i].Kind == kind && n-- == 0)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<IFormView> TFakeForms::CreateView(const TFormDesc& desc, IFormEvents& events)
{
    return std::make_unique<TFakeFormView>(*this, desc, events);
}

void TFakeForms::RunLoop(const std::function<bool()>& done)
{
    ++FDepth;
    // exchange clears the candidate, so only this loop makes it modal and a nested loop does not.
    if (FShownBeforeLoop != nullptr)
        std::exchange(FShownBeforeLoop, nullptr)->Modal = true;
    while (!done() && !FSessionEnded) {
        // Posted work runs ahead of the script, one item per pass, and done is checked again after
        // each.
        if (DispatchPosted && DispatchPosted())
            continue;
        if (Script.empty()) {
            if (FDepth > 1) {
                ADD_FAILURE() << "the script ran out while a nested loop waited for the user";
                // Ending the session makes every enclosing loop exit as well, since each one
                // checks FSessionEnded.
                FSessionEnded = true;
            }
            // At the outermost level, an empty script simply returns.
            break;
        }
        TAction action = std::move(Script.front());
        Script.pop_front();
        if (!action.MenuChoice.empty()) {
            // Only TakeMenuChoice consumes a menu choice; here it is reported and dropped.
            ADD_FAILURE() << "no menu was open to choose " << action.MenuChoice;
            continue;
        }
        action.Run();
    }
    --FDepth;
}

int TFakeForms::TakeMenuChoice(const std::vector<std::string>& captions)
{
    // Only a menu-choice action at the front is consumed; anything else stays for RunLoop.
    if (Script.empty() || Script.front().MenuChoice.empty())
        return -1;
    const std::string choice = std::move(Script.front().MenuChoice);
    Script.pop_front();
    const auto at = std::find(captions.begin(), captions.end(), choice);
    if (at == captions.end()) {
        ADD_FAILURE() << "the menu has no item " << choice;
        return -1;
    }
    return static_cast<int>(at - captions.begin());
}

TFakeFormView* TFakeForms::Visible(const std::string& caption) const
{
    // Views are searched in creation order, and the first visible one with the caption wins.
    for (TFakeFormView* view : FViews)
        if (view->Visible && view->Desc.Caption == caption)
            return view;
    return nullptr;
}

} // namespace quillbox::test
