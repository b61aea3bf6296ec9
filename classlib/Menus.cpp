/*
 * Turns a popup menu's items into captions for the platform menu and passes the chosen index back
 * to that item's Click.
 */
#include "classlib/Menus.h"

#include "platform/Platform.h"

void TMenuItem::Click()
{
    if (OnClick.Assigned())
        OnClick(this);
}

void TPopupMenu::Popup(std::int32_t x, std::int32_t y)
{
    std::vector<std::string> captions;
    captions.reserve(Items.size());
    for (const TMenuItem* item : Items)
        captions.push_back(item->Caption);
    const int chosen = quillbox::Platform().Menus().TrackPopupMenu(captions, {x, y});
    // The dismissed result (-1), or any index outside the items, runs no item.
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < Items.size())
        Items[static_cast<std::size_t>(chosen)]->Click();
}
