; The Windows installer: a per-user install, without administrator rights, of the program and its
; WebView2 loader, with a Start menu shortcut, an entry under Apps and Features and an uninstaller.
; makensis gets the product's values from the build (CMakeLists.txt beside this file):
;   VELMORA_PRODUCT_NAME VELMORA_IDENTIFIER VELMORA_VERSION VELMORA_VERSION_QUAD VELMORA_PUBLISHER
;   VELMORA_PROGRAM VELMORA_LOADER VELMORA_ICON VELMORA_OUTFILE [VELMORA_WEBVIEW2_BOOTSTRAPPER]
;   VELMORA_INSTALLER_TEXTS (the texts in each language, made from po/) VELMORA_SIDE_PICTURE
; It speaks the language of the user's Windows where it has its texts, else English.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define PROGRAM_FILE "velmora-radio.exe"
!define LOADER_FILE "WebView2Loader.dll"
!define UNINSTALLER_FILE "Uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${VELMORA_PRODUCT_NAME}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${VELMORA_IDENTIFIER}"
; The web view's profile, where the program keeps it (the local application data folder joined
; with the identifier): the listener's, and kept unless they ask.
!define DATA_FOLDER "$LOCALAPPDATA\${VELMORA_IDENTIFIER}"

Name "${VELMORA_PRODUCT_NAME}"
OutFile "${VELMORA_OUTFILE}"
; The user's own programs folder (FOLDERID_UserProgramFiles); an upgrade goes where the last
; install went.
InstallDir "$LOCALAPPDATA\Programs\${VELMORA_PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${VELMORA_PRODUCT_NAME} ${VELMORA_VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VELMORA_VERSION_QUAD}"
VIFileVersion "${VELMORA_VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${VELMORA_PRODUCT_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VELMORA_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VELMORA_VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${VELMORA_PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${VELMORA_PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${VELMORA_PUBLISHER}"

Var WebView2Missing
Var RemoveListeningData
Var RemoveListeningDataBox

!include "running_program.nsh"
!include "shortcut_app_id.nsh"
!include "webview2_runtime.nsh"
!insertmacro VELMORA_CLOSE_RUNNING_PROGRAM_FUNCTION ""
!insertmacro VELMORA_CLOSE_RUNNING_PROGRAM_FUNCTION "un."

!define MUI_ICON "${VELMORA_ICON}"
!define MUI_UNICON "${VELMORA_ICON}"
!define MUI_ABORTWARNING
; Our own side picture on the welcome and finish pages, in place of the stock one.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${VELMORA_SIDE_PICTURE}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"
!define MUI_FINISHPAGE_RUN_TEXT "$(START_PROGRAM)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.ListeningDataPage un.ListeningDataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!include "${VELMORA_INSTALLER_TEXTS}"

Section "${VELMORA_PRODUCT_NAME}"
  SectionIn RO
  Call CloseRunningProgram
  StrCpy $WebView2Missing 0
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_FILE}" "${VELMORA_PROGRAM}"
  File "/oname=${LOADER_FILE}" "${VELMORA_LOADER}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER_FILE}"

  CreateShortCut "${SHORTCUT}" "$INSTDIR\${PROGRAM_FILE}" "" "$INSTDIR\${PROGRAM_FILE}" 0
  StrCpy $0 "${SHORTCUT}"
  StrCpy $1 "${VELMORA_IDENTIFIER}"
  Call SetShortcutAppUserModelId
  ${If} $0 != "ok"
    ; The shortcut still starts the program; the taskbar groups its window apart from it.
    DetailPrint "The shortcut got no application id ($0)"
  ${EndIf}

  ; Apps and Features: one entry, under the identifier, rewritten by every install.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${VELMORA_PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VELMORA_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${VELMORA_PUBLISHER}"
  ; The language the installer spoke (its Windows language id), which the uninstaller speaks too.
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "Language" $LANGUAGE
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER_FILE}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_FILE}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Call ProvideWebView2Runtime
SectionEnd

; Starting the program without its runtime would show nothing at all.
Function FinishPageShow
  ${If} $WebView2Missing == 1
    ${NSD_Uncheck} $mui.FinishPage.Run
  ${EndIf}
FunctionEnd

Function un.ListeningDataPage
  !insertmacro MUI_HEADER_TEXT "$(LISTENING_DATA_TITLE)" "$(LISTENING_DATA_SUBTITLE)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "$(LISTENING_DATA_TEXT)"
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "$(REMOVE_LISTENING_DATA)"
  Pop $RemoveListeningDataBox
  ${If} $RemoveListeningData == 1
    ${NSD_Check} $RemoveListeningDataBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.ListeningDataPageLeave
  ${NSD_GetState} $RemoveListeningDataBox $RemoveListeningData
FunctionEnd

Function un.onInit
  ; A silent uninstall keeps the data.
  StrCpy $RemoveListeningData 0
FunctionEnd

Section "Uninstall"
  Call un.CloseRunningProgram
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\${LOADER_FILE}"
  Delete "$INSTDIR\${UNINSTALLER_FILE}"
  ; Only what the installer put there: the folder goes only when nothing else is left in it, and
  ; not while it is this process's working folder.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} $RemoveListeningData == ${BST_CHECKED}
    DetailPrint "$(REMOVING_LISTENING_DATA)"
    RMDir /r "${DATA_FOLDER}"
  ${EndIf}
SectionEnd
