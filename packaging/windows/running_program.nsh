; A running program holds its executable open: the installer and the uninstaller close it first,
; asking the listener unless they run silently. The program's main window is found by its class.
!include WinMessages.nsh

!define VELMORA_WINDOW_CLASS "VelmoraRadioWindow"

!macro VELMORA_CLOSE_RUNNING_PROGRAM_FUNCTION prefix
Function ${prefix}CloseRunningProgram
  Push $0
  Push $1
  Push $2
  FindWindow $0 "${VELMORA_WINDOW_CLASS}"
  IntCmp $0 0 none
  MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$(PROGRAM_RUNNING)" /SD IDOK IDOK close
  Abort
close:
  DetailPrint "$(CLOSING_PROGRAM)"
  ; Asked the way its close button asks, and asked again every two seconds: under Wine a request
  ; that times out while the program is busy (starting, say) is lost, not delivered later. A
  ; window that hangs costs at most the time-outs.
  StrCpy $1 0
again:
  FindWindow $0 "${VELMORA_WINDOW_CLASS}"
  IntCmp $0 0 closed
  IntOp $2 $1 % 20
  IntCmp $2 0 0 waited waited
  SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
waited:
  IntOp $1 $1 + 1
  IntCmp $1 100 0 0 refused
  Sleep 100
  Goto again
refused:
  MessageBox MB_OK|MB_ICONSTOP "$(PROGRAM_DID_NOT_CLOSE)" /SD IDOK
  Abort
closed:
  ; The window ends before the process does; give it a moment to let go of its files.
  Sleep 500
none:
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
