/*
 * Drives a small form built in code through the fake platform. It covers modal showing and its
 * refusals, how modal results end a modal loop or are discarded, closing and termination, and
 * keyboard navigation. It also covers which button looks default, errors raised in handlers, combo
 * box index limits, the confirmation MessageDlg and the application title. FUser queues keys,
 * clicks and checks that run while a modal loop waits. So each test queues its steps first and
 * then calls ShowModal or MessageDlg, which runs them.
 */
#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/Exceptions.h"
#include "classlib/Forms.h"

#include "fake/FakePlatform.h"
#include "fake/FakeUser.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace quillbox::test {
namespace {

// A small form made in code: an edit box and two buttons, OK (default, mrOk) and Other.
class TSampleForm : public TForm
{
public:
    // The tab orders give the cycle OK (0), Edit (1), Other (2). Only OK is default and carries
    // mrOk.
    explicit TSampleForm(TComponent* owner) : TForm(owner)
    {
        Caption = "Sample";
        Bounds = {0, 0, 200, 100};
        Edit = new TEdit(this);
        Edit->TabOrder = 1;
        Ok = new TButton(this);
        Ok->SetCaption("OK");
        Ok->Default = true;
        Ok->ModalResult = mrOk;
        Ok->TabOrder = 0;
        Other = new TButton(this);
        Other->SetCaption("Other");
        Other->TabOrder = 2;
    }
    TEdit* Edit;
    TButton* Ok;
    TButton* Other;
};

class FormsTest : public ::testing::Test
{
protected:
    TFakePlatform FPlatform;
    TUser FUser{FPlatform};
    TApplication FApplication;
    // Owned by FApplication, so the application's teardown deletes it.
    TSampleForm* FForm = new TSampleForm(&FApplication);
    TFakeFormView* View() const { return FPlatform.FakeForms.Visible("Sample"); }
};

// Records each event as a string, so a test compares the whole sequence at once. Clicked also logs
// the form's ModalResult at the moment of the click.
struct TRecorder
{
    std::vector<std::string> Log;
    TForm* Form = nullptr;
    void Entered(TObject* sender) { Log.push_back("enter " + static_cast<TControl*>(sender)->Caption()); }
    void Clicked(TObject* sender)
    {
        Log.push_back("click " + static_cast<TControl*>(sender)->Caption() +
                      " mr=" + std::to_string(Form->ModalResult()));
    }
    void Activated(TObject*) { Log.push_back("activate"); }
    // Throws from inside a handler to reach the application's error report.
    void Raise(TObject*) { throw std::runtime_error("handler failed"); }
};

TEST_F(FormsTest, ShowModalRefusesAVisibleOrModalForm)
{
    FForm->Show();
    try {
        // The form is already visible, so ShowModal throws, and the form stays shown.
        FForm->ShowModal();
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "表示されているｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにすることはできません");
    }
    EXPECT_TRUE(FForm->Visible());
    FForm->Hide();
    // Inside the running modal loop the form is modal, so a nested ShowModal throws as well. Then
    // Enter presses the default OK, whose mrOk ends the loop.
    FUser.Check([this] { EXPECT_THROW(FForm->ShowModal(), EInvalidOperation); }).Key(TKey::Enter);
    EXPECT_EQ(FForm->ShowModal(), mrOk);
    EXPECT_FALSE(FForm->Visible());
}

TEST_F(FormsTest, ModalResultSetWhileShowingIsDiscarded)
{
    struct TEarly
    {
        TForm* Form;
        // Sets a result during activation. Because the form is still showing, that result is
        // dropped instead of closing the form.
        void Activated(TObject*) { Form->SetModalResult(mrOk); }
    } early{FForm};
    FForm->OnActivate = TNotifyEvent::Of<&TEarly::Activated>(&early);
    FUser.Check([this] { EXPECT_NE(View(), nullptr) << "the form closed before the user acted"; }).CloseBox();
    // Only the user's close box ends the loop, which gives mrCancel.
    EXPECT_EQ(FForm->ShowModal(), mrCancel);
}

TEST_F(FormsTest, ApplicationEndingClosesAModalFormWithCancel)
{
    // Terminate during the loop closes the modal form with mrCancel.
    FUser.Check([this] { FApplication.Terminate(); });
    EXPECT_EQ(FForm->ShowModal(), mrCancel);
    EXPECT_TRUE(FApplication.Terminated());
    // Once ending, a modal form closes at once without waiting for the user.
    EXPECT_EQ(FForm->ShowModal(), mrCancel);
    EXPECT_EQ(FForm->Visible(), false);
}

TEST_F(FormsTest, CloseHidesOrTerminates)
{
    auto* main = new TSampleForm(&FApplication);
    // CreateForm makes the first form it is given the main form. Closing any other form only hides
    // it.
    FApplication.CreateForm(main); // main form: the first one the application makes
    FForm->Show();
    FForm->Close();
    EXPECT_FALSE(FForm->Visible());
    EXPECT_FALSE(FApplication.Terminated());
    FApplication.MainForm()->Close();
    EXPECT_TRUE(FApplication.Terminated());
}

TEST_F(FormsTest, KeyboardFollowsTabOrderDefaultAndFocusedButtons)
{
    TRecorder rec;
    rec.Form = FForm;
    for (TButton* b : {FForm->Ok, FForm->Other}) {
        b->OnEnter = TNotifyEvent::Of<&TRecorder::Entered>(&rec);
        b->OnClick = TNotifyEvent::Of<&TRecorder::Clicked>(&rec);
    }
    // A nonstandard result, so the test can tell the Other button's result from OK's mrOk.
    FForm->Other->ModalResult = 7;
    FForm->SetActiveControl(FForm->Edit);
    FUser
        .Key(TKey::Tab)          // edit → Other
        .Key(TKey::Tab)          // wraps to OK
        .Key(TKey::Tab, ssShift) // back to Other
        .Key(TKey::Enter);       // Enter clicks the focused button, not the default one
    // The log reads "mr=7" at the click, so the button sets the form's ModalResult before its
    // OnClick runs.
    EXPECT_EQ(FForm->ShowModal(), 7);
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"enter Other", "enter OK", "enter Other", "click Other mr=7"}));

    rec.Log.clear();
    FForm->SetActiveControl(FForm->Edit); // the form keeps its last active control otherwise
    // The focus is in the edit box, not on a button, so Enter falls to the default OK.
    FUser.Type("text").Key(TKey::Enter);  // from the edit box Enter clicks the default button
    EXPECT_EQ(FForm->ShowModal(), mrOk);
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"click OK mr=1"}));
    EXPECT_EQ(FForm->Edit->Text(), "text");
}

TEST_F(FormsTest, TabTakesShiftOnlyAndEnterAndEscNoModifier)
{
    TRecorder rec;
    rec.Form = FForm;
    for (TButton* b : {FForm->Ok, FForm->Other})
        b->OnClick = TNotifyEvent::Of<&TRecorder::Clicked>(&rec);
    // Only Tab, plain or with Shift, moves the focus. Enter and Escape act only with no modifier.
    // A key that is refused reports false and leaves the focus and the log untouched.
    const struct
    {
        const char* Name;
        TKey Key;
        TShiftState Shift;
        bool Taken;
        const char* Focus; // the caption of the control focused after it ("" for the edit box)
        const char* Click;
    } keys[] = {
        {"tab", TKey::Tab, 0, true, "Other", nullptr},
        {"shift+tab goes back", TKey::Tab, ssShift, true, "OK", nullptr},
        {"enter", TKey::Enter, 0, true, "", "click OK mr=1"},
        {"ctrl+tab", TKey::Tab, ssCtrl, false, "", nullptr},
        {"ctrl+shift+tab", TKey::Tab, ssCtrl | ssShift, false, "", nullptr},
        {"alt+tab", TKey::Tab, ssAlt, false, "", nullptr},
        {"shift+enter", TKey::Enter, ssShift, false, "", nullptr},
        {"ctrl+enter", TKey::Enter, ssCtrl, false, "", nullptr},
        {"alt+enter", TKey::Enter, ssAlt, false, "", nullptr},
        {"shift+esc", TKey::Escape, ssShift, false, "", nullptr},
        {"ctrl+esc", TKey::Escape, ssCtrl, false, "", nullptr},
    };
    FForm->Show();
    TFakeFormView& view = *View();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Name);
        rec.Log.clear();
        // Each row starts from the edit box, so "" in Focus means the focus did not move.
        FForm->Edit->SetFocus();
        EXPECT_EQ(view.Events.KeyPressed(view.Focused, k.Key, k.Shift), k.Taken);
        EXPECT_EQ(view.Texts[static_cast<std::size_t>(view.Focused)], k.Focus);
        EXPECT_EQ(rec.Log, k.Click != nullptr ? std::vector<std::string>{k.Click} : std::vector<std::string>{});
    }
}

TEST_F(FormsTest, TheFocusedButtonLooksDefaultElseTheDefaultButton)
{
    FForm->SetActiveControl(FForm->Other);
    FForm->Show();
    TFakeFormView& view = *View();
    // Desc.Controls keeps each button's Default flag as set. DefaultLook tracks only which button
    // looks default now.
    EXPECT_TRUE(view.Desc.Controls[static_cast<std::size_t>(FForm->Ok->Index())].Default);
    EXPECT_FALSE(view.Desc.Controls[static_cast<std::size_t>(FForm->Other->Index())].Default);
    EXPECT_EQ(view.DefaultLook, FForm->Other->Index()) << "the first focus is on Other";
    const struct
    {
        TControl* Focus;
        TButton* LooksDefault;
    } focus[] = {{FForm->Edit, FForm->Ok}, {FForm->Ok, FForm->Ok}, {FForm->Other, FForm->Other}};
    for (const auto& f : focus) {
        SCOPED_TRACE(f.Focus->Index());
        f.Focus->SetFocus();
        // The focused button looks default. With the focus in the edit box, the default button
        // looks default instead.
        EXPECT_EQ(view.DefaultLook, f.LooksDefault->Index());
    }
    FForm->Hide();
    // Hiding the form returns the look to the default button.
    EXPECT_EQ(view.DefaultLook, FForm->Ok->Index());

    FForm->Ok->Default = false;
    FForm->Edit->SetFocus();
    FForm->Show();
    // No button is default and the focus is off the buttons, so DefaultLook is -1.
    EXPECT_EQ(view.DefaultLook, -1) << "no button looks default with the focus off the buttons and none default";
}

TEST_F(FormsTest, ErrorsInHandlersGoToTheErrorReport)
{
    TRecorder rec;
    FForm->Other->OnClick = TNotifyEvent::Of<&TRecorder::Raise>(&rec);
    // The handler throws inside the modal loop. The loop keeps running, so the later keys and the
    // close box still reach the form.
    FUser.Click("Other").Key(TKey::Escape).CloseBox();
    EXPECT_EQ(FForm->ShowModal(), mrCancel);
    ASSERT_EQ(FPlatform.FakeForms.Errors.size(), 1u);
    // The report adds a full stop to the exception's message.
    EXPECT_EQ(FPlatform.FakeForms.Errors[0].Text, "handler failed.");
}

TEST_F(FormsTest, DropDownListRefusesIndexesOutsideItsItems)
{
    auto* list = new TComboBox(FForm);
    list->Items = {"a", "b"};
    for (const int index : {1, 2, -1, -5, 0}) {
        SCOPED_TRACE(index);
        list->SetItemIndex(index);
        // Index 2 lies past the two items and -5 lies below -1, so both give -1. -1 itself is
        // kept.
        EXPECT_EQ(list->ItemIndex(), index == 2 || index == -5 ? -1 : index);
    }
}

TEST_F(FormsTest, ConfirmationDialog)
{
    const struct
    {
        const char* Name;
        std::function<void(TUser&)> Answer;
        int Result;
    } cases[] = {
        {"enter", [](TUser& u) { u.Key(TKey::Enter); }, mrOk},
        {"ok", [](TUser& u) { u.Click("OK"); }, mrOk},
        {"esc", [](TUser& u) { u.Key(TKey::Escape); }, mrCancel},
        {"cancel", [](TUser& u) { u.Click("ｷｬﾝｾﾙ"); }, mrCancel},
        {"close box", [](TUser& u) { u.CloseBox(); }, mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FUser.Check([this] {
            TFakeFormView* dialog = FPlatform.FakeForms.Visible("確認");
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->Modal);
            EXPECT_EQ(dialog->Desc.Controls[0].Icon, TDialogIcon::Question);
            EXPECT_NE(dialog->Find("question?"), -1);
            // OK comes before Cancel, holds the focus and looks default.
            EXPECT_LT(dialog->Find("OK"), dialog->Find("ｷｬﾝｾﾙ"));
            EXPECT_EQ(dialog->Focused, dialog->Find("OK"));
            EXPECT_EQ(dialog->DefaultLook, dialog->Find("OK"));
            // The dialog is centred across the fake screen's width of 1280. A width of 300 gives
            // Left 490.
            EXPECT_EQ(dialog->Bounds.Left, (1280 - dialog->Bounds.Width) / 2);
        });
        c.Answer(FUser);
        EXPECT_EQ(MessageDlg("question?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, 0), c.Result);
    }
    FApplication.Terminate();
    // Once the application is terminating, MessageDlg returns mrCancel without waiting for the
    // user.
    EXPECT_EQ(MessageDlg("question?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, 0), mrCancel);
}

TEST_F(FormsTest, InTheConfirmationAFocusedCancelLooksDefaultAndTakesEnter)
{
    // Tab moves the focus from OK to Cancel. Enter then presses Cancel, because the focused button
    // takes Enter.
    FUser.Key(TKey::Tab)
        .Check([this] {
            TFakeFormView* dialog = FPlatform.FakeForms.Visible("確認");
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Focused, dialog->Find("ｷｬﾝｾﾙ"));
            EXPECT_EQ(dialog->DefaultLook, dialog->Find("ｷｬﾝｾﾙ"));
        })
        .Key(TKey::Enter);
    EXPECT_EQ(MessageDlg("question?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, 0), mrCancel);
}

TEST_F(FormsTest, TitleAndFullStop)
{
    const struct
    {
        const char* Executable;
        const char* Title;
    } titles[] = {{"quillbox.exe", "quillbox"},
                  {"C:\\Tools\\QUILLBOX.EXE", "Quillbox"},
                  {"/usr/bin/quill.box.bin", "quill"},
                  {"Quillbox", "Quillbox"}};
    for (const auto& t : titles) {
        SCOPED_TRACE(t.Executable);
        FPlatform.Executable = t.Executable;
        EXPECT_EQ(FApplication.Title(), t.Title);
    }
    EXPECT_EQ(WithFullStop("abc"), "abc.");
    EXPECT_EQ(WithFullStop("abc."), "abc.");
    // Only an ASCII full stop counts. A Japanese full stop still gets "." appended.
    EXPECT_EQ(WithFullStop("登録できません。"), "登録できません。.");
}

} // namespace
} // namespace quillbox::test
