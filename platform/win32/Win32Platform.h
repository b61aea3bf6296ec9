/*
 * Gathers the Windows version of every core service into one object. Each service is a member,
 * built in declaration order and destroyed in reverse, and the IPlatform accessors return
 * references to those members, so the object must outlive every reference it hands out.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/win32/Win32ClipWriter.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Forms.h"
#include "platform/win32/Win32Icons.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32Windows.h"

namespace quillbox::win32 {

// Every operation of the core on the Windows API, for the GUI thread that makes it.
class TWin32Platform final : public IPlatform
{
public:
    explicit TWin32Platform(HINSTANCE instance);

    IWindows& Windows() override { return FWindows; }
    IShell& Shell() override { return FShell; }
    IIcons& Icons() override { return FIcons; }
    IMenus& Menus() override { return FMenus; }
    IClipboard& Clipboard() override { return FClipboard; }
    IRegistry& Registry() override { return FRegistry; }
    IClock& Clock() override { return FClock; }
    IFileSystem& Files() override { return FFiles; }
    IClipWriter& ClipWriter() override { return FClipWriter; }
    IForms& Forms() override { return FForms; }
    std::string ExecutableName() override;

    // Gives the concrete windows service to code that needs its Win32-only parts, such as the
    // application and menu-owner windows.
    TWin32Windows& Win32Windows() { return FWindows; }

private:
    // Declared first, so it is built before and destroyed after every member that may use it.
    TWin32Windows FWindows;
    TWin32Shell FShell;
    TWin32Icons FIcons;
    TWin32Menus FMenus;
    TWin32Clipboard FClipboard;
    TWin32Registry FRegistry;
    TWin32Clock FClock;
    TWin32FileSystem FFiles;
    // Built from FWindows and FFiles, which are declared above it and therefore already
    // constructed; moving either below this line would pass it unbuilt members.
    TWin32ClipWriter FClipWriter{FWindows, FFiles};
    TWin32Forms FForms;
};

} // namespace quillbox::win32
