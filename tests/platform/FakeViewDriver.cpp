// The fake platform's views under the form view contract: the forms the core's tests run on must
// behave as the real views do.

#include "contract/FormViewContract.h"

#include "fake/FakeForms.h"

namespace quillbox::test {
namespace {

class TFakeViewDriver final : public IViewDriver
{
public:
    IForms& Forms() override { return FForms; }
    bool WaitFor(const std::function<bool()>& done) override { return done(); }
    void Settle() override {}
    int Tolerance() const override { return 0; }

    // A disabled form takes no input at all.
    void Click(IFormView& view, int control) override
    {
        if (!Fake(view).Enabled)
            return;
        // The press moves the focus onto the button, the release clicks it.
        Fake(view).SetFocus(control);
        Fake(view).Events.Clicked(control);
    }
    void Type(IFormView& view, int control, const std::string& text) override
    {
        if (!Fake(view).Enabled)
            return;
        std::string& shown = Fake(view).Texts.at(static_cast<std::size_t>(control));
        shown += text;
        Fake(view).Events.TextEdited(control, shown);
    }
    void Pick(IFormView& view, int control, int item) override
    {
        if (!Fake(view).Enabled)
            return;
        Fake(view).ItemIndexes.at(static_cast<std::size_t>(control)) = item;
        Fake(view).Events.ItemSelected(control, item);
    }
    void Press(IFormView& view, int control, TKey key, TShiftState shift) override
    {
        if (Fake(view).Enabled)
            static_cast<void>(Fake(view).Events.KeyPressed(control, key, shift));
    }
    void CloseBox(IFormView& view) override { Fake(view).Events.CloseRequested(); }

    std::string Text(IFormView& view, int control) override
    {
        return Fake(view).Texts.at(static_cast<std::size_t>(control));
    }
    int ItemIndex(IFormView& view, int control) override
    {
        return Fake(view).ItemIndexes.at(static_cast<std::size_t>(control));
    }
    int ItemHeight(IFormView& view, int control) override
    {
        return Fake(view).Desc.Controls.at(static_cast<std::size_t>(control)).ItemHeight;
    }
    TRect ControlBounds(IFormView& view, int control) override
    {
        return Fake(view).ControlBounds.at(static_cast<std::size_t>(control));
    }
    bool Visible(IFormView& view) override { return Fake(view).Visible; }
    bool Enabled(IFormView& view) override { return Fake(view).Enabled; }
    int Focused(IFormView& view) override { return Fake(view).Focused; }
    bool LooksDefault(IFormView& view, int control) override { return Fake(view).DefaultLook == control; }
    // The fake has no window system to own one window to another; every view stands for an owned one.
    bool Owned(IFormView&) override { return true; }

private:
    static TFakeFormView& Fake(IFormView& view) { return static_cast<TFakeFormView&>(view); }

    TFakeForms FForms;
};

} // namespace

std::unique_ptr<IViewDriver> MakeViewDriver()
{
    return std::make_unique<TFakeViewDriver>();
}

} // namespace quillbox::test
