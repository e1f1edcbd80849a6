; The program needs the Microsoft Edge WebView2 runtime, which the installer does not carry. It
; looks for the runtime's registration the way Microsoft documents it: a version ("pv") that is
; neither empty nor 0.0.0.0 under the runtime's client key, per machine or per user.
; https://learn.microsoft.com/en-us/microsoft-edge/webview2/concepts/distribution#detect-if-a-webview2-runtime-is-already-installed

!define VELMORA_WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define VELMORA_WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

; Out: $0 1 when a runtime is registered, 0 when not.
Function WebView2RuntimeRegistered
  Push $1
  ; Per machine, 64-bit Windows (the key lives in the 32-bit view).
  ReadRegStr $1 HKLM "SOFTWARE\WOW6432Node\${VELMORA_WEBVIEW2_CLIENT}" "pv"
  Call ValidRuntimeVersion
  IntCmp $0 1 found
  ; Per machine, as 32-bit Windows keeps it.
  ReadRegStr $1 HKLM "SOFTWARE\${VELMORA_WEBVIEW2_CLIENT}" "pv"
  Call ValidRuntimeVersion
  IntCmp $0 1 found
  ; Per user.
  ReadRegStr $1 HKCU "Software\${VELMORA_WEBVIEW2_CLIENT}" "pv"
  Call ValidRuntimeVersion
found:
  Pop $1
FunctionEnd

; In: $1 a registered version. Out: $0 1 when it names an installed runtime.
Function ValidRuntimeVersion
  StrCpy $0 0
  StrCmp $1 "" +3
  StrCmp $1 "0.0.0.0" +2
  StrCpy $0 1
FunctionEnd

; Where a release hands the runtime over itself: with VELMORA_WEBVIEW2_BOOTSTRAPPER defined as the
; path of Microsoft's Evergreen Bootstrapper, the installer carries it and runs it when the
; runtime is missing (it installs per user when not elevated). Without it, the listener is told.
Function ProvideWebView2Runtime
  Push $0
  Call WebView2RuntimeRegistered
  IntCmp $0 1 present
!ifdef VELMORA_WEBVIEW2_BOOTSTRAPPER
  DetailPrint "$(INSTALLING_RUNTIME)"
  InitPluginsDir
  File "/oname=$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe" "${VELMORA_WEBVIEW2_BOOTSTRAPPER}"
  ExecWait '"$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe" /silent /install'
  Call WebView2RuntimeRegistered
  IntCmp $0 1 present
!endif
  StrCpy $WebView2Missing 1
  DetailPrint "$(RUNTIME_MISSING_DETAIL)"
  MessageBox MB_OK|MB_ICONINFORMATION "$(RUNTIME_MISSING)" /SD IDOK
present:
  Pop $0
FunctionEnd
