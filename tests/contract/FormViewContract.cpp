// One table of cases for every platform's form view: what the core relies on when it drives one.
// A view draws, measures and reports; it decides nothing the core decides (focus, keys, closing,
// list indexes, sizes), so each case checks that a call shows what it says and reports nothing of
// its own, and that each kind of input is reported once and left to the core.

#include "FormViewContract.h"

#include "resources/Icons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

namespace quillbox::test {

// Controls are pushed in TSampleControl order (prompt 0, edit 1, OK 2, list 3, panel 4, panel
// label 5, picture 6, cancel 7), and every case addresses them by those indexes, so reordering
// breaks the table.
TFormDesc SampleForm()
{
    const TFontDesc font{"ＭＳ Ｐゴシック", 15, false, false, 0};
    auto control = [&font](TControlKind kind, TRect bounds, std::string caption = {}) {
        TControlDesc c;
        c.Kind = kind;
        c.Bounds = bounds;
        c.Font = font;
        c.Caption = std::move(caption);
        // Only buttons, the edit box and the list take tab stops; labels, the panel and the
        // picture never do.
        c.TabStop = kind == TControlKind::Button || kind == TControlKind::Edit || kind == TControlKind::ComboBox;
        return c;
    };
    TFormDesc form;
    form.Caption = "ﾌｧｲﾙ名を付ける";
    form.Bounds = {262, 217, 300, 260};
    form.Font = font;
    form.Controls.push_back(control(TControlKind::Label, {8, 8, 57, 15}, "ﾌｧｲﾙ名；"));
    form.Controls.push_back(control(TControlKind::Edit, {24, 24, 217, 23}));
    form.Controls.push_back(control(TControlKind::Button, {40, 56, 193, 25}, "OK"));
    // This marks OK as the default button, which the default look case expects before any
    // SetDefaultLook call.
    form.Controls.back().Default = true;
    form.Controls.push_back(control(TControlKind::ComboBox, {24, 90, 193, 23}));
    form.Controls.back().Items = {"980304", "980304(水)", "98年3月4日"};
    form.Controls.back().ItemHeight = 15;
    form.Controls.push_back(control(TControlKind::Panel, {10, 120, 250, 90}));
    form.Controls.back().Lowered = true;
    form.Controls.push_back(control(TControlKind::Label, {84, 20, 100, 21}, "Quillbox"));
    // Both children sit in the panel, so their bounds, as set and as read back by ControlBounds,
    // are relative to it.
    form.Controls.back().Parent = KPanel;
    form.Controls.push_back(control(TControlKind::Image, {32, 24, 40, 40}));
    form.Controls.back().Parent = KPanel;
    form.Controls.back().Image = std::string(resources::MainIcon());
    form.Controls.push_back(control(TControlKind::Button, {40, 220, 193, 25}, "ｷｬﾝｾﾙ"));
    return form;
}

namespace {

using TLog = std::vector<std::string>;

// A sample form's view, shown and active, with the reports of showing it cleared.
struct TRun
{
    // Events comes before View, so it is built before CreateView receives it and destroyed after
    // the view, and the view never reports into a destroyed log.
    IViewDriver& Driver;
    TFormEventLog Events;
    std::unique_ptr<IFormView> View;

    // Applies the bounds, shows the view and waits for activation, then settles and clears the
    // log, so every case starts with no reports.
    TRun(IViewDriver& driver, const TFormDesc& desc) : Driver(driver), View(driver.Forms().CreateView(desc, Events))
    {
        View->SetBounds(desc.Bounds);
        View->Show();
        Driver.WaitFor([this] { return Events.Has("activated"); });
        Settle();
    }

    // Delivers what waits, then forgets the reports so far.
    void Settle()
    {
        Driver.Settle();
        Events.Log.clear();
    }

    // Waits until the driver sees the focus on the control, then clears the log, so the focus
    // report never shows up in a case's Actions.
    void Focus(int control)
    {
        View->SetFocus(control);
        ASSERT_TRUE(Driver.WaitFor([&] { return Driver.Focused(*View) == control; }))
            << "control " << control << " never took the focus";
        Settle();
    }

    // Each field may differ by the driver's tolerance: with tolerance 1, {12, 11, 120, 30} is near
    // {12, 10, 120, 30}, but {12, 12, 120, 30} is not.
    bool Near(TRect actual, TRect expected) const
    {
        const int slack = Driver.Tolerance();
        return std::abs(actual.Left - expected.Left) <= slack && std::abs(actual.Top - expected.Top) <= slack &&
               std::abs(actual.Width - expected.Width) <= slack && std::abs(actual.Height - expected.Height) <= slack;
    }
};

// Run is a plain function pointer, so each table entry is a captureless lambda; Name also serves
// as the test's name.
struct TCase
{
    const char* Name;
    void (*Run)(TRun& run);
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Each case runs on a fresh TRun, so a case's focus, text or enabled state never carries into
// another.
const TCase KCases[] = {
    {"SetTextShowsTheTextAndIsNoEdit",
     [](TRun& r) {
         r.View->SetText(KEdit, "消された");
         r.View->SetText(KOk, "ｷｬﾝｾﾙ");
         r.Driver.Settle();
         EXPECT_EQ(r.Driver.Text(*r.View, KEdit), "消された");
         EXPECT_EQ(r.Driver.Text(*r.View, KOk), "ｷｬﾝｾﾙ");
         // Text set by the core is shown but never reported back as the user's edit.
         EXPECT_EQ(r.Events.Actions(), TLog{});
     }},
    {"WhatTheUserTypesIsReported",
     [](TRun& r) {
         r.Focus(KEdit);
         r.Driver.Type(*r.View, KEdit, "メモ");
         ASSERT_FALSE(r.Events.Actions().empty());
         // Only the last report is checked, since a platform may report partial text on the way;
         // the last must carry control 1 and the whole text.
         EXPECT_EQ(r.Events.Actions().back(), "text 1 メモ");
         EXPECT_EQ(r.Driver.Text(*r.View, KEdit), "メモ");
     }},
    {"SetItemIndexShowsTheItemAndIsNoPick",
     [](TRun& r) {
         r.View->SetItemIndex(KList, 1);
         EXPECT_EQ(r.Driver.ItemIndex(*r.View, KList), 1);
         // An index of -1 shows no item selected.
         r.View->SetItemIndex(KList, -1);
         EXPECT_EQ(r.Driver.ItemIndex(*r.View, KList), -1);
         r.Driver.Settle();
         EXPECT_EQ(r.Events.Actions(), TLog{});
     }},
    {"APickIsReported",
     [](TRun& r) {
         r.Driver.Pick(*r.View, KList, 2);
         // The pick arrives through the window system, so the test waits for "item 3 2" (control
         // 3, item 2).
         ASSERT_TRUE(r.Driver.WaitFor([&] { return r.Events.Has("item 3 2"); }));
         EXPECT_EQ(r.Driver.ItemIndex(*r.View, KList), 2);
     }},
    {"AClickIsReported",
     [](TRun& r) {
         r.Driver.Click(*r.View, KOk);
         ASSERT_TRUE(r.Driver.WaitFor([&] { return r.Events.Has("click 2"); }));
         EXPECT_EQ(r.Events.Actions().back(), "click 2");
     }},
    {"TheFormsKeysGoToTheCoreWithTheirModifiersAndOnlyTheCoreMovesTheFocus",
     [](TRun& r) {
         // Each key is pressed with the focus on its own control. It must give exactly one report
         // and leave the focus where it was, even for Tab, since the log takes every key and only
         // the core moves the focus.
         const struct
         {
             int Control;
             TKey Key;
             TShiftState Shift;
             const char* Reported;
         } keys[] = {
             {KEdit, TKey::Tab, 0, "key 1 Tab"},
             {KEdit, TKey::Tab, ssShift, "key 1 Shift+Tab"},
             {KEdit, TKey::Enter, 0, "key 1 Enter"},
             {KEdit, TKey::Escape, 0, "key 1 Escape"},
             {KOk, TKey::Enter, 0, "key 2 Enter"},
             {KList, TKey::Tab, 0, "key 3 Tab"},
             {KList, TKey::Escape, 0, "key 3 Escape"},
             {KEdit, TKey::Tab, ssCtrl, "key 1 Ctrl+Tab"},
             {KEdit, TKey::Tab, ssShift | ssCtrl, "key 1 Shift+Ctrl+Tab"},
             {KEdit, TKey::Enter, ssCtrl, "key 1 Ctrl+Enter"},
             {KOk, TKey::Enter, ssShift, "key 2 Shift+Enter"},
             {KEdit, TKey::Escape, ssAlt, "key 1 Alt+Escape"},
         };
         for (const auto& k : keys) {
             SCOPED_TRACE(k.Reported);
             r.Focus(k.Control);
             r.Driver.Press(*r.View, k.Control, k.Key, k.Shift);
             r.Driver.Settle();
             EXPECT_EQ(r.Events.Actions(), TLog{k.Reported});
             EXPECT_EQ(r.Driver.Focused(*r.View), k.Control);
         }
     }},
    {"AKeyTheCoreDeclinesIsNoClick",
     [](TRun& r) {
         // A button drawn as the default one must not click itself on Enter: Enter is the core's.
         r.Events.TakeKeys = false;
         // With keys declined, the OK button still reports only the key and no "click 2".
         r.Focus(KOk);
         r.Driver.Press(*r.View, KOk, TKey::Enter, ssShift);
         r.Driver.Settle();
         EXPECT_EQ(r.Events.Actions(), TLog{"key 2 Shift+Enter"});
     }},
    {"OnlyTheButtonTheCoreNamesLooksDefaultWhereverTheFocusIs",
     [](TRun& r) {
         // The default look starts on OK from the description and moves only by SetDefaultLook,
         // not by focus; -1 leaves no button looking default, even one with the focus.
         EXPECT_TRUE(r.Driver.LooksDefault(*r.View, KOk));
         EXPECT_FALSE(r.Driver.LooksDefault(*r.View, KCancel));
         r.View->SetDefaultLook(KCancel);
         r.Focus(KOk);
         EXPECT_TRUE(r.Driver.LooksDefault(*r.View, KCancel));
         EXPECT_FALSE(r.Driver.LooksDefault(*r.View, KOk));
         r.View->SetDefaultLook(-1);
         r.Focus(KCancel);
         EXPECT_FALSE(r.Driver.LooksDefault(*r.View, KCancel));
         EXPECT_FALSE(r.Driver.LooksDefault(*r.View, KOk));
     }},
    {"ADisabledFormReportsNoInput",
     [](TRun& r) {
         r.Focus(KEdit);
         r.View->SetEnabled(false);
         // Settling before clearing drops the reports caused by disabling, so only the input that
         // follows is checked; the form is enabled again at the end.
         r.Driver.Settle();
         r.Events.Log.clear();
         r.Driver.Type(*r.View, KEdit, "x");
         r.Driver.Press(*r.View, KEdit, TKey::Enter, 0);
         r.Driver.Press(*r.View, KEdit, TKey::Tab, 0);
         r.Driver.Click(*r.View, KOk);
         r.Driver.Settle();
         EXPECT_EQ(r.Events.Actions(), TLog{});
         r.View->SetEnabled(true);
     }},
    {"SetFocusMovesTheFocusAndReportsIt",
     [](TRun& r) {
         r.Focus(KEdit);
         // Unlike Focus, this keeps the log, so the single "focus 3" report can be checked.
         r.View->SetFocus(KList);
         ASSERT_TRUE(r.Driver.WaitFor([&] { return r.Events.Has("focus 3"); }));
         EXPECT_EQ(r.Events.Actions(), TLog{"focus 3"});
         EXPECT_EQ(r.Driver.Focused(*r.View), KList);
     }},
    {"TheCloseBoxOnlyAsks",
     [](TRun& r) {
         // The close box only reports "close"; the form stays visible, since closing is the core's
         // decision.
         r.Driver.CloseBox(*r.View);
         ASSERT_TRUE(r.Driver.WaitFor([&] { return r.Events.Has("close"); }));
         EXPECT_EQ(r.Events.Actions(), TLog{"close"});
         EXPECT_TRUE(r.Driver.Visible(*r.View));
     }},
    {"SetBoundsIsNoMove",
     [](TRun& r) {
         // Bounds set by the core must not come back as a "moved" report.
         r.View->SetBounds({100, 80, 320, 280});
         r.Driver.Settle();
         EXPECT_FALSE(r.Events.Has("moved"));
     }},
    {"SetControlBoundsPlacesTheControl",
     [](TRun& r) {
         const TRect placed{12, 10, 120, 30};
         r.View->SetControlBounds(KPrompt, placed);
         EXPECT_TRUE(r.Near(r.Driver.ControlBounds(*r.View, KPrompt), placed));
         const TRect inPanel{20, 30, 90, 24};
         // Bounds for the panel's label are relative to the panel.
         r.View->SetControlBounds(KInPanel, inPanel);
         EXPECT_TRUE(r.Near(r.Driver.ControlBounds(*r.View, KInPanel), inPanel));
     }},
    {"TextExtentMeasuresTheTextAsDrawn",
     [](TRun& r) {
         const TSize narrow = r.View->TextExtent(KPrompt, "ab", 0);
         const TSize wide = r.View->TextExtent(KPrompt, "ab ab ab ab ab ab ab ab", 0);
         EXPECT_GT(narrow.Width, 0);
         EXPECT_GT(narrow.Height, 0);
         // Eight copies of "ab" joined by spaces must measure wider than four single copies, on a
         // single line of the same height.
         EXPECT_GT(wide.Width, 4 * narrow.Width);
         EXPECT_EQ(wide.Height, narrow.Height);
         // Broken at spaces within a width, the lines are no wider than it and stacked.
         const TSize wrapped = r.View->TextExtent(KPrompt, "ab ab ab ab ab ab ab ab", wide.Width / 3);
         EXPECT_LE(wrapped.Width, wide.Width / 3 + r.Driver.Tolerance());
         EXPECT_GE(wrapped.Height, 3 * narrow.Height - r.Driver.Tolerance());
         // A space is one line of the font.
         const TSize space = r.View->TextExtent(KPrompt, " ", 0);
         EXPECT_EQ(space.Height, narrow.Height);
         EXPECT_LT(space.Width, narrow.Width);
         // What the control shows is not what is measured.
         EXPECT_EQ(r.Driver.Text(*r.View, KPrompt), "ﾌｧｲﾙ名；");
     }},
    {"ADisabledFormIsEnabledAgain",
     [](TRun& r) {
         r.View->SetEnabled(false);
         EXPECT_FALSE(r.Driver.Enabled(*r.View));
         r.View->SetEnabled(true);
         EXPECT_TRUE(r.Driver.Enabled(*r.View));
     }},
    {"AListsItemsAreAsTallAsDescribed",
     [](TRun& r) { EXPECT_NEAR(r.Driver.ItemHeight(*r.View, KList), 15, r.Driver.Tolerance()); }},
    {"AFormIsOwnedByTheApplicationsWindow", [](TRun& r) { EXPECT_TRUE(r.Driver.Owned(*r.View)); }},
    {"AFormShownAgainAtOnceTakesTheFocus",
     [](TRun& r) {
         // As the name prompt is for a copy made while it was open: the window system has not yet
         // taken the focus from the window when it is shown again.
         r.Focus(KEdit);
         // Hiding and at once showing and focusing again must still land the focus, first on the
         // edit box and then on OK.
         r.View->Hide();
         EXPECT_FALSE(r.Driver.Visible(*r.View));
         r.View->Show();
         r.View->SetFocus(KEdit);
         ASSERT_TRUE(r.Driver.WaitFor([&] { return r.Events.Has("focus 1"); }));
         r.View->SetFocus(KOk);
         ASSERT_TRUE(r.Driver.WaitFor([&] { return r.Events.Has("focus 2"); }));
         EXPECT_TRUE(r.Driver.Visible(*r.View));
         EXPECT_EQ(r.Driver.Focused(*r.View), KOk);
     }},
};

class FormViewContract : public ::testing::TestWithParam<TCase>
{
public:
    // One driver serves every case in the suite; it is released into a raw pointer here and
    // deleted in TearDownTestSuite.
    static void SetUpTestSuite() { GDriver = MakeViewDriver().release(); }
    static void TearDownTestSuite()
    {
        delete GDriver;
        GDriver = nullptr;
    }

protected:
    static IViewDriver* GDriver;
};

IViewDriver* FormViewContract::GDriver = nullptr;

TEST_P(FormViewContract, Holds)
{
    // Every case gets a new view of a freshly built SampleForm.
    TRun run(*GDriver, SampleForm());
    GetParam().Run(run);
}

// Each case's Name becomes its test name, so names must be unique and made of characters gtest
// allows.
INSTANTIATE_TEST_SUITE_P(Views, FormViewContract, ::testing::ValuesIn(KCases),
                         [](const ::testing::TestParamInfo<TCase>& c) { return std::string(c.param.Name); });

} // namespace
} // namespace quillbox::test
