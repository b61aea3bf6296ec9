; Quillbox's setup program: a per-user install that needs no administrator rights, under
; %LOCALAPPDATA%\Programs\Quillbox (the per-user program folder, FOLDERID_UserProgramFiles), with a
; Start-menu shortcut, an optional shortcut in the Startup folder, and an uninstaller that Settings > Apps
; lists. Both shortcuts start Quillbox in the folder the user picks, since it saves its date folders under
; its working folder. The pages are in English and Japanese; NSIS picks the one of the user's UI language.
; /S installs and uninstalls silently with the defaults: both shortcuts, clips under Documents\Quillbox,
; and the settings kept on uninstall.
;
; makensis needs these definitions (cmake/Packaging.cmake gives them through CPack):
;   QUILLBOX_FILES        folder holding quillbox.exe, README.txt and LICENSE.txt
;   QUILLBOX_OUTFILE      the setup program to write
;   QUILLBOX_VERSION      the version shown in Settings > Apps, e.g. 1.10
;   QUILLBOX_VERSION_QUAD the same in four parts for the version resource, e.g. 1.10.0.0
;   QUILLBOX_PUBLISHER    the publisher shown in Settings > Apps
;   QUILLBOX_ICON         the program's .ico, for the setup program and the uninstaller
;   QUILLBOX_COPYRIGHT    the copyright line of LICENSE

Unicode true
; A warning is a mistake in this script; the build stops on it.
!pragma warning error all
; quillbox.exe is an x86-64 program, and so is its setup program.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbox"
!define SETTINGS_KEY "Software\Quillbox"
; The class of quillbox.exe's hidden application window; WM_CLOSE to it ends the program cleanly.
!define APPLICATION_CLASS "QuillboxApplication"
; How long one running copy may take to save what it holds and exit after WM_CLOSE, in milliseconds.
!define STOP_TIMEOUT_MS 30000
; More running copies than anyone starts: past this the copies are not going away.
!define STOP_MAX_COPIES 16

Name "Quillbox"
OutFile "${QUILLBOX_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillbox"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quillbox ${QUILLBOX_VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"

; The working folder of both shortcuts: the date folders are made in it.
Var ClipsDir

!define MUI_ICON "${QUILLBOX_ICON}"
!define MUI_UNICON "${QUILLBOX_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${QUILLBOX_FILES}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "$(ClipsHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(ClipsSubheader)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(ClipsTop)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(ClipsDestination)"
!define MUI_DIRECTORYPAGE_VARIABLE $ClipsDir
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(RunNow)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartQuillbox
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when the user's UI language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${QUILLBOX_VERSION_QUAD}"
VIFileVersion "${QUILLBOX_VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Quillbox"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${QUILLBOX_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${QUILLBOX_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Quillbox ${QUILLBOX_VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${QUILLBOX_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${QUILLBOX_COPYRIGHT}"

LangString NameProgram ${LANG_ENGLISH} "Quillbox"
LangString NameProgram ${LANG_JAPANESE} "Quillbox"
LangString NameStartup ${LANG_ENGLISH} "Start Quillbox when I sign in"
LangString NameStartup ${LANG_JAPANESE} "サインイン時に Quillbox を起動する"
LangString ClipsHeader ${LANG_ENGLISH} "Folder for the clips"
LangString ClipsHeader ${LANG_JAPANESE} "クリップの保存先"
LangString ClipsSubheader ${LANG_ENGLISH} "Choose where Quillbox saves the text you copy."
LangString ClipsSubheader ${LANG_JAPANESE} "コピーした文字列を保存するフォルダーを選んでください。"
LangString ClipsTop ${LANG_ENGLISH} "Quillbox saves every text you copy as a .txt file in a folder named after the day, inside the folder below. Its shortcuts start it there. To use another folder, click Browse."
LangString ClipsTop ${LANG_JAPANESE} "Quillbox はコピーした文字列を、下のフォルダーの中の日付のフォルダーに .txt ファイルとして保存します。ショートカットはこのフォルダーを作業フォルダーにして起動します。別のフォルダーにするには [参照] を押してください。"
LangString ClipsDestination ${LANG_ENGLISH} "Folder for the date folders"
LangString ClipsDestination ${LANG_JAPANESE} "日付のフォルダーを作るフォルダー"
LangString RunNow ${LANG_ENGLISH} "Start Quillbox now"
LangString RunNow ${LANG_JAPANESE} "今すぐ Quillbox を起動する"
LangString StillRunning ${LANG_ENGLISH} "Quillbox is still running and did not close. Close it with 閉じる(&C) in its tray menu, then try again."
LangString StillRunning ${LANG_JAPANESE} "Quillbox が終了しません。タスクトレイのメニューの 閉じる(&C) で終了してから、もう一度実行してください。"
LangString RemoveSettings ${LANG_ENGLISH} "Also remove Quillbox's settings (HKEY_CURRENT_USER\${SETTINGS_KEY})?$\n$\nYour saved clips stay where they are either way."
LangString RemoveSettings ${LANG_JAPANESE} "Quillbox の設定 (HKEY_CURRENT_USER\${SETTINGS_KEY}) も削除しますか？$\n$\n保存したクリップはどちらの場合も削除されません。"

; Ends every running copy of Quillbox, each through WM_CLOSE to its application window, and waits until
; its process has exited so that quillbox.exe can be replaced or deleted. Aborts when a copy does not end.
!macro DefineStopQuillbox un
Function ${un}StopQuillbox
    Push $R0
    Push $R1
    Push $R2
    Push $R3
    Push $R4
    StrCpy $R4 0
    ${Do}
        FindWindow $R0 "${APPLICATION_CLASS}"
        ${If} $R0 = 0
            ${ExitDo}
        ${EndIf}
        ${If} $R4 >= ${STOP_MAX_COPIES}
            MessageBox MB_OK|MB_ICONSTOP "$(StillRunning)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        IntOp $R4 $R4 + 1
        System::Call "user32::GetWindowThreadProcessId(p R0, *i .R1)"
        ; SYNCHRONIZE, the one right WaitForSingleObject needs.
        System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i R1) p .R2"
        SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        ${If} $R2 P<> 0
            System::Call "kernel32::WaitForSingleObject(p R2, i ${STOP_TIMEOUT_MS}) i .R3"
            System::Call "kernel32::CloseHandle(p R2)"
        ${Else}
            ; No handle to wait on: wait as long for the window to go; $R3 is 0 once it has.
            StrCpy $R1 0
            ${Do}
                System::Call "user32::IsWindow(p R0) i .R3"
                ${If} $R3 = 0
                ${OrIf} $R1 >= ${STOP_TIMEOUT_MS}
                    ${ExitDo}
                ${EndIf}
                Sleep 100
                IntOp $R1 $R1 + 100
            ${Loop}
        ${EndIf}
        ; WAIT_OBJECT_0 is 0; anything else (a timeout, a failure) leaves the copy running.
        ${If} $R3 <> 0
            MessageBox MB_OK|MB_ICONSTOP "$(StillRunning)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${Loop}
    Pop $R4
    Pop $R3
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd
!macroend
!insertmacro DefineStopQuillbox ""
!insertmacro DefineStopQuillbox "un."

Function StartQuillbox
    ; Exec starts the program in $OUTDIR, as the shortcuts do.
    SetOutPath "$ClipsDir"
    Exec '"$INSTDIR\quillbox.exe"'
FunctionEnd

Section "$(NameProgram)" SecProgram
    SectionIn RO
    Call StopQuillbox

    SetOutPath "$INSTDIR"
    File "${QUILLBOX_FILES}/quillbox.exe"
    File "${QUILLBOX_FILES}/README.txt"
    File "${QUILLBOX_FILES}/LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; CreateShortCut gives a shortcut $OUTDIR as its working folder.
    CreateDirectory "$ClipsDir"
    SetOutPath "$ClipsDir"
    CreateShortCut "$SMPROGRAMS\Quillbox.lnk" "$INSTDIR\quillbox.exe"
    ; The startup section makes it again when it is chosen.
    Delete "$SMSTARTUP\Quillbox.lnk"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillbox"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${QUILLBOX_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${QUILLBOX_PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillbox.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegStr HKCU "${UNINSTALL_KEY}" "ClipsFolder" "$ClipsDir"
    ; In KiB, as Settings > Apps reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(NameStartup)" SecStartup
    SetOutPath "$ClipsDir"
    CreateShortCut "$SMSTARTUP\Quillbox.lnk" "$INSTDIR\quillbox.exe"
SectionEnd

Function .onInit
    SetShellVarContext current
    ; A reinstall keeps the earlier choices: the clips folder and whether Quillbox starts at sign-in.
    ReadRegStr $ClipsDir HKCU "${UNINSTALL_KEY}" "ClipsFolder"
    ${If} $ClipsDir == ""
        StrCpy $ClipsDir "$DOCUMENTS\Quillbox"
    ${Else}
        ${IfNot} ${FileExists} "$SMSTARTUP\Quillbox.lnk"
            !insertmacro UnselectSection ${SecStartup}
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; Removes the program, its shortcuts and its uninstall entry. The clips are the user's and stay; so does
; anything else in the program folder, which is removed only when empty.
Section "Uninstall"
    Call un.StopQuillbox

    Delete "$SMPROGRAMS\Quillbox.lnk"
    Delete "$SMSTARTUP\Quillbox.lnk"
    Delete "$INSTDIR\quillbox.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    MessageBox MB_YESNO|MB_ICONQUESTION "$(RemoveSettings)" /SD IDNO IDNO keepSettings
    DeleteRegKey HKCU "${SETTINGS_KEY}"
keepSettings:
SectionEnd
