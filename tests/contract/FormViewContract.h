#pragma once

// What every platform's form view must do, checked by one table of cases (FormViewContract.cpp)
// that each test program runs against its own platform through an IViewDriver.

#include "FormEventLog.h"

#include "platform/FormView.h"

#include <functional>
#include <memory>
#include <string>

namespace quillbox::test {

// The controls of SampleForm(), by index.
enum TSampleControl : int { KPrompt, KEdit, KOk, KList, KPanel, KInPanel, KPicture, KCancel };

// A form with a control of every kind, as the core describes one: a label, an edit box, a button drawn
// as the default one, a drop-down list of three items 15 pixels tall, a lowered panel holding a label
// and a picture, and another button. Owned by the application's window.
TFormDesc SampleForm();

// The user's hand on a platform's form views, and what a test can see of them.
class IViewDriver
{
public:
    IViewDriver() = default;
    IViewDriver(const IViewDriver&) = delete;
    IViewDriver& operator=(const IViewDriver&) = delete;
    virtual ~IViewDriver() = default;

    virtual IForms& Forms() = 0;
    // Lets the platform deliver what waits (window system events, focus changes) until `done` holds or
    // a few seconds have passed; tells whether it holds.
    virtual bool WaitFor(const std::function<bool()>& done) = 0;
    // Lets the platform deliver what waits now, and the answers to it.
    virtual void Settle() = 0;
    // How many design pixels a rectangle may be off after the trip to the screen's pixels and back.
    virtual int Tolerance() const = 0;

    // Input, as the user gives it.
    virtual void Click(IFormView& view, int control) = 0; // the mouse on a button
    virtual void Type(IFormView& view, int control, const std::string& text) = 0;
    virtual void Pick(IFormView& view, int control, int item) = 0; // from the open list
    virtual void Press(IFormView& view, int control, TKey key, TShiftState shift) = 0;
    virtual void CloseBox(IFormView& view) = 0;

    // What the window shows.
    virtual std::string Text(IFormView& view, int control) = 0;
    virtual int ItemIndex(IFormView& view, int control) = 0;
    virtual int ItemHeight(IFormView& view, int control) = 0;      // design pixels
    virtual TRect ControlBounds(IFormView& view, int control) = 0; // design pixels, in the parent
    virtual bool Visible(IFormView& view) = 0;
    virtual bool Enabled(IFormView& view) = 0;
    virtual int Focused(IFormView& view) = 0;                    // the control with the keyboard focus, or -1
    virtual bool LooksDefault(IFormView& view, int control) = 0; // a button drawn as the default one
    virtual bool Owned(IFormView& view) = 0;                     // owned by the application's window
};

// Made once by each test program for its platform.
std::unique_ptr<IViewDriver> MakeViewDriver();

} // namespace quillbox::test
