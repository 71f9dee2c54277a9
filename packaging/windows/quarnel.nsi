; The Windows installer: the viewer, its converter and the samples in the user's own programs folder
; (or for all users), a Start menu entry, "Open with" for palette files and an entry in Apps &
; features; its uninstaller takes all of it away again.
;
; Built by cmake/windows.cmake (the installer target) with Debian's makensis from a staged copy of
; the zip's files; the defines it passes:
;   VERSION      the version, four numbers (1.0.0.0)
;   PUBLISHER    the publisher Apps & features shows
;   STAGE        the staged files: quarnel.exe, quarnel-convert.exe, quarnel-convertw.exe,
;                README.txt, LICENSE.txt, samples\*.pal
;   FILES        files.nsh, the list of those files (made from the same list as the stage)
;   ICON         the viewer's icon file, for the installer and the uninstaller
;   OUTFILE      the installer to write
;   TARGET       the stub: x86-unicode, or amd64-unicode for the checks' x86-64 stand-in
;
; Command line: /S silent; /AllUsers for every user (needs administrator rights); /CurrentUser for
; this user only even when elevated; /D=FOLDER (last) another folder. The uninstaller: /S silent.

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh

!define PRODUCT "Quarnel Pallette Demo"
; The key of the Apps & features entry, under HKCU or HKLM.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarnel"
!define UNINSTALLER "uninstall.exe"
; The program Explorer runs for a palette file: the converter built for the GUI subsystem, so
; that no console window opens; it shows its failures in a box.
!define OPENER "quarnel-convertw.exe"
; Explorer's SHCNE_ASSOCCHANGED: file types changed, icons and "Open with" lists are read again.
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; asInvoker: a per-user install needs no rights the user lacks. An all-users install is run
; elevated by the user (Run as administrator), or refused with a message.
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
BrandingText "${PRODUCT} ${VERSION}"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion ${VERSION}
VIFileVersion ${VERSION}
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT licence, ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quarnel.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "$\"$INSTDIR\samples\rainbow.pal$\""
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var AllUsers ; 1 for every user (HKLM, Program Files), 0 for this user (HKCU, LocalAppData)
Var NewKeys  ; the keys this install made that another program might share, each ending in "|"

; ---- The palette types ----

; Each type: its extension, its ProgID, what Explorer calls it. The viewer's own file shares .pal
; with JASC and RIFF palettes, so .pal too goes through the converter, which gives a 6-bit file to
; the viewer as it is and converts the others. .txt (paint.net) is left alone: far more text files
; than palettes carry it. Image types stay out, as on Linux.
!macro QUARNEL_EACH_TYPE CALL
  !insertmacro ${CALL} ".pal" "Quarnel.pal" "Palette"
  !insertmacro ${CALL} ".gpl" "Quarnel.gpl" "GIMP palette"
  !insertmacro ${CALL} ".act" "Quarnel.act" "Adobe Color Table"
  !insertmacro ${CALL} ".ase" "Quarnel.ase" "Adobe Swatch Exchange"
  !insertmacro ${CALL} ".aco" "Quarnel.aco" "Photoshop swatches"
!macroend

; A type another program claims (its default value names a ProgID, in either hive) keeps it; ours
; is then only in its "Open with" list.
!macro QUARNEL_ADD_TYPE EXT PROGID TEXT
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "${TEXT}"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\quarnel.exe",0'
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" \
      '"$INSTDIR\${OPENER}" --view "%1"'
  WriteRegStr SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
  ReadRegStr $0 HKCU "Software\Classes\${EXT}" ""
  ReadRegStr $1 HKLM "Software\Classes\${EXT}" ""
  ${If} $0$1 == ""
    WriteRegStr SHCTX "Software\Classes\${EXT}" "" "${PROGID}"
  ${EndIf}
!macroend

; Only what is ours: the ProgID, our "Open with" entry, and the default only while it still names
; our ProgID (the extension's keys go with the keys this install made, below).
!macro QUARNEL_REMOVE_TYPE EXT PROGID TEXT
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  ReadRegStr $0 SHCTX "Software\Classes\${EXT}" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\${EXT}" ""
  ${EndIf}
!macroend

; Keys that other programs may use too (an extension's, the parents of ours) are removed by the
; uninstall only if this install made them, and only when nothing is left in them then. Noted
; children first, so that a key is tried after what was in it.
!macro QUARNEL_NOTE_NEW_KEY KEY
  ClearErrors
  EnumRegKey $0 SHCTX "${KEY}" 0
  ${If} ${Errors}
    StrCpy $NewKeys "$NewKeys${KEY}|"
  ${EndIf}
!macroend

!macro QUARNEL_NOTE_TYPE_KEYS EXT PROGID TEXT
  !insertmacro QUARNEL_NOTE_NEW_KEY "Software\Classes\${EXT}\OpenWithProgids"
  !insertmacro QUARNEL_NOTE_NEW_KEY "Software\Classes\${EXT}"
!macroend

; The types "Open with" offers the converter for, under the product's name (its FriendlyAppName)
; rather than its file name.
!macro QUARNEL_ADD_SUPPORTED EXT PROGID TEXT
  WriteRegStr SHCTX "Software\Classes\Applications\${OPENER}\SupportedTypes" "${EXT}" ""
!macroend

; ---- The files ----

!macro QUARNEL_INSTALL_FILE NAME
  File "/oname=$INSTDIR\${NAME}" "${STAGE}\${NAME}"
!macroend

!macro QUARNEL_REMOVE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

!include "${FILES}"

; ---- Scope ----

; Every user when asked or when run elevated; this user when asked or otherwise.
Function ChooseScope
  ${GetParameters} $R0
  UserInfo::GetAccountType
  Pop $R1
  StrCpy $AllUsers 0
  ${If} $R1 == "Admin"
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R2
  ${IfNot} ${Errors}
    ${If} $R1 != "Admin"
      MessageBox MB_ICONSTOP|MB_OK "Installing for all users needs administrator rights: run the \
          installer as administrator, or without /AllUsers for yourself only." /SD IDOK
      SetErrorLevel 5 ; ERROR_ACCESS_DENIED
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
FunctionEnd

Function .onInit
  Call ChooseScope
  ${If} $AllUsers == 1
    SetShellVarContext all
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$PROGRAMFILES\Quarnel"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Quarnel"
    ${EndIf}
  ${EndIf}
FunctionEnd

; An installed copy in this scope goes first, through its own uninstaller, so that nothing of an
; older version (a file this one no longer has) stays behind. Run in place (_?=) so that it
; finishes before this goes on; it cannot delete itself then.
Function RemovePrevious
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != ""
  ${AndIf} ${FileExists} "$R0\${UNINSTALLER}"
    ExecWait '"$R0\${UNINSTALLER}" /S _?=$R0' $R1
    ${If} $R1 != 0
      MessageBox MB_ICONSTOP|MB_OK "The installed copy in $R0 could not be removed (its \
          uninstaller ended with $R1)." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    Delete "$R0\${UNINSTALLER}"
    RMDir "$R0"
  ${EndIf}
FunctionEnd

Section "Quarnel Pallette Demo"
  Call RemovePrevious
  StrCpy $NewKeys ""
  !insertmacro QUARNEL_EACH_TYPE QUARNEL_NOTE_TYPE_KEYS
  !insertmacro QUARNEL_NOTE_NEW_KEY "Software\Classes\Applications"
  ; A fresh Wine prefix's user hive lacks even this; Windows always has it.
  !insertmacro QUARNEL_NOTE_NEW_KEY "Software\Classes"
  !insertmacro QUARNEL_NOTE_NEW_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  SetOutPath "$INSTDIR"
  CreateDirectory "$INSTDIR\samples"
  !insertmacro QUARNEL_EACH_FILE QUARNEL_INSTALL_FILE
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; Opened from the Start menu without a file, the viewer would warn first; a sample shows it.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quarnel.exe" \
      '"$INSTDIR\samples\rainbow.pal"' "$INSTDIR\quarnel.exe" 0 SW_SHOWNORMAL "" \
      "Shows a 256-colour palette full screen"

  !insertmacro QUARNEL_EACH_TYPE QUARNEL_ADD_TYPE
  WriteRegStr SHCTX "Software\Classes\Applications\${OPENER}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr SHCTX "Software\Classes\Applications\${OPENER}\shell\open\command" "" \
      '"$INSTDIR\${OPENER}" --view "%1"'
  !insertmacro QUARNEL_EACH_TYPE QUARNEL_ADD_SUPPORTED

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\quarnel.exe",0'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuarnelNewKeys" "$NewKeys"

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

; ---- Uninstall ----

; The uninstaller's scope is the one whose Apps & features entry names its folder.
Function un.onInit
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $AllUsers 0
  ${If} $R0 == $INSTDIR
    StrCpy $AllUsers 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

; Each key of the "|"-ended list in $R0 that is empty now.
Function un.RemoveNewKeys
  ${DoUntil} $R0 == ""
    StrCpy $R1 0
    ${Do}
      StrCpy $R2 $R0 1 $R1
      ${IfThen} $R2 == "|" ${|} ${ExitDo} ${|}
      ${IfThen} $R2 == "" ${|} ${ExitDo} ${|}
      IntOp $R1 $R1 + 1
    ${Loop}
    StrCpy $R3 $R0 $R1
    ${If} $R3 != ""
      DeleteRegKey /ifempty SHCTX "$R3"
    ${EndIf}
    IntOp $R1 $R1 + 1
    StrCpy $R0 $R0 "" $R1
  ${Loop}
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro QUARNEL_EACH_TYPE QUARNEL_REMOVE_TYPE
  DeleteRegKey SHCTX "Software\Classes\Applications\${OPENER}"
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "QuarnelNewKeys"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  Call un.RemoveNewKeys

  ; Only the files installed: palettes the user keeps in these folders stay, and so do the folders.
  !insertmacro QUARNEL_EACH_FILE QUARNEL_REMOVE_FILE
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR\samples"
  RMDir "$INSTDIR"
  ; The user's programs folder, which a fresh profile lacks until an install makes it, goes
  ; when nothing else is in it.
  ${If} $AllUsers == 0
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

  ; Run as Apps & features runs it, this is a copy in a temporary folder (~nsuN.tmp) that NSIS
  ; deletes at the next restart: the folder first, which then still holds the copy and stays for
  ; good. Asked again here, after the copy, the folder goes too. Run in place (_?=, as an install
  ; over this one does) there is no copy, and the uninstaller must stay.
  ${If} $EXEDIR != $INSTDIR
    Delete /REBOOTOK "$EXEPATH"
    RMDir /REBOOTOK "$EXEDIR"
  ${EndIf}
SectionEnd
