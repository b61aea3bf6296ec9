/*
 * Keeps an icon image and the platform handle made from it in step. Any new image or handle first
 * destroys the old handle, Handle makes one on demand, and ReleaseHandle passes the handle to the
 * caller.
 */
#include "classlib/Graphics.h"

#include "platform/Platform.h"

#include <utility>

TIcon::~TIcon()
{
    SetHandle(0);
}

void TIcon::Assign(const TIcon& source)
{
    if (&source == this)
        return;
    SetHandle(0);
    FImage = source.FImage;
}

void TIcon::LoadFromImage(std::string image)
{
    SetHandle(0);
    FImage = std::move(image);
}

quillbox::THandle TIcon::Handle()
{
    // If creation yields 0, FHandle stays 0 while the image remains, so the next call tries again.
    if (FHandle == 0 && !FImage.empty())
        FHandle = quillbox::Platform().Icons().CreateIconFromImage(FImage);
    return FHandle;
}

void TIcon::SetHandle(quillbox::THandle handle)
{
    if (FHandle != 0 && FHandle != handle)
        quillbox::Platform().Icons().DestroyIcon(FHandle);
    FHandle = handle;
    FImage.clear();
}

quillbox::THandle TIcon::ReleaseHandle()
{
    const quillbox::THandle handle = Handle();
    FHandle = 0;
    return handle;
}
