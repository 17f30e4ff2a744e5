; The game's installer for Windows, made by tools/windows/package-windows.sh with Debian's makensis:
;
;   makensis -DVERSION=1.0.0 -DFILES=files.nsh -DICON=dovuvezuvir.ico -DOUTFILE=setup.exe installer.nsi
;
; FILES is the list the packaging script writes: the macros INSTALL_FILES and UNINSTALL_FILES, made
; from one list of files, so that the uninstaller removes exactly what the installer put there.
;
; It installs for the user who runs it, without asking for an administrator: into
; %LOCALAPPDATA%\Programs\DOVUVEZUVIR (Windows's place for a user's own programs), with its entry
; in the user's Start menu and in Settings' list of apps. The Start-menu entry starts the game in
; Documents\DOVUVEZUVIR, so that the recordings it writes (VELDO.SCR, in its working folder) land
; where the user can find them and may write; the uninstaller keeps them there.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!define NAME "DOVUVEZUVIR"
!define PUBLISHER "The VELDO authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define WORK_FOLDER "$DOCUMENTS\${NAME}"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
; A second installation goes where the first one went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT License"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartGame
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  ; The folder the installation folder goes into (Windows's folder of the user's programs) is made
  ; by the first program installed there; the uninstaller removes it again, once empty, only when
  ; this installation made it.
  ${GetParent} "$INSTDIR" $0
  ${IfNot} ${FileExists} "$0\*"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeParentFolder" 1
  ${EndIf}
  !insertmacro INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${WORK_FOLDER}"
  ; The shortcut's working folder is the folder last set as the output path.
  SetOutPath "${WORK_FOLDER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\dovuvezuvir.exe" "" "$INSTDIR\dovuvezuvir.exe" 0 \
    SW_SHOWNORMAL "" "The bug-swatting game"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dovuvezuvir.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The finish page's "Start" runs the game as the Start-menu entry does, in its working folder.
Function StartGame
  SetOutPath "${WORK_FOLDER}"
  Exec '"$INSTDIR\dovuvezuvir.exe"'
FunctionEnd

Section "Uninstall"
  ; A program still running keeps its file: the uninstaller says so and stops, keeping itself and
  ; its entry in the list of apps, so that it can be run again once the program has ended.
  ClearErrors
  !insertmacro UNINSTALL_FILES
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "${NAME} is in use, so some of its files stay. Close it, then uninstall it again." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\uninstall.exe"
  ; Folders go only once empty: what the user put there (a recording in the working folder, a file
  ; beside the programs) stays.
  RMDir "$INSTDIR"
  RMDir "${WORK_FOLDER}"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "MadeParentFolder"
  ${If} $0 = 1
    ${GetParent} "$INSTDIR" $1
    RMDir "$1"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
