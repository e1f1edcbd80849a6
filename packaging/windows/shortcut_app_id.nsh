; The Start menu shortcut carries the program's Application User Model ID, so that the taskbar
; groups the running window under the shortcut (and its icon) rather than under the bare file.
; Set through the shell link's IPropertyStore, key System.AppUserModel.ID:
; https://learn.microsoft.com/en-us/windows/win32/shell/appids
; https://learn.microsoft.com/en-us/windows/win32/properties/props-system-appusermodel-id

!define VELMORA_CLSID_SHELL_LINK "{00021401-0000-0000-C000-000000000046}"
!define VELMORA_IID_SHELL_LINK_W "{000214F9-0000-0000-C000-000000000046}"
!define VELMORA_IID_PERSIST_FILE "{0000010b-0000-0000-C000-000000000046}"
!define VELMORA_IID_PROPERTY_STORE "{886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99}"
; PKEY_AppUserModel_ID: format id and property id 5 (propkey.h).
!define VELMORA_FMTID_APP_USER_MODEL "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}"
!define VELMORA_PID_APP_USER_MODEL_ID 5
; Vtable slots, in the order the interfaces declare their methods (objidl.h, propsys.h).
!define VELMORA_IUNKNOWN_QUERY_INTERFACE 0
!define VELMORA_IUNKNOWN_RELEASE 2
!define VELMORA_IPERSISTFILE_LOAD 5
!define VELMORA_IPERSISTFILE_SAVE 6
!define VELMORA_IPROPERTYSTORE_SETVALUE 6
!define VELMORA_IPROPERTYSTORE_COMMIT 7
!define VELMORA_VT_LPWSTR 31
!define VELMORA_STGM_READWRITE 2
!define VELMORA_CLSCTX_INPROC_SERVER 1

; Stamps the id onto an existing shortcut. In: $0 the shortcut's path, $1 the id.
; Out: $0 "ok", or the step that failed with its HRESULT.
Function SetShortcutAppUserModelId
  Push $2 ; IShellLinkW
  Push $3 ; IPersistFile
  Push $4 ; IPropertyStore
  Push $5 ; PROPERTYKEY
  Push $6 ; PROPVARIANT
  Push $7 ; HRESULT
  Push $8 ; the shortcut's path
  StrCpy $8 $0
  StrCpy $2 0
  StrCpy $3 0
  StrCpy $4 0
  StrCpy $5 0
  StrCpy $6 0

  System::Call 'ole32::CoCreateInstance(g "${VELMORA_CLSID_SHELL_LINK}", p 0, i ${VELMORA_CLSCTX_INPROC_SERVER}, g "${VELMORA_IID_SHELL_LINK_W}", *p .r2) i .r7'
  IntCmp $7 0 +3
    StrCpy $0 "creating the shell link: $7"
    Goto done
  System::Call '$2->${VELMORA_IUNKNOWN_QUERY_INTERFACE}(g "${VELMORA_IID_PERSIST_FILE}", *p .r3) i .r7'
  IntCmp $7 0 +3
    StrCpy $0 "asking for IPersistFile: $7"
    Goto done
  System::Call '$3->${VELMORA_IPERSISTFILE_LOAD}(w r8, i ${VELMORA_STGM_READWRITE}) i .r7'
  IntCmp $7 0 +3
    StrCpy $0 "loading the shortcut: $7"
    Goto done
  System::Call '$2->${VELMORA_IUNKNOWN_QUERY_INTERFACE}(g "${VELMORA_IID_PROPERTY_STORE}", *p .r4) i .r7'
  IntCmp $7 0 +3
    StrCpy $0 "asking for IPropertyStore: $7"
    Goto done

  ; PROPERTYKEY: the format id and the property id. PROPVARIANT (24 bytes on x64): vt and three
  ; reserved words in the first 8 bytes, then the string's pointer, then 8 unused bytes.
  System::Call '*(g "${VELMORA_FMTID_APP_USER_MODEL}", i ${VELMORA_PID_APP_USER_MODEL_ID}) p .r5'
  System::Call '*(i ${VELMORA_VT_LPWSTR}, i 0, w r1, p 0) p .r6'
  System::Call '$4->${VELMORA_IPROPERTYSTORE_SETVALUE}(p r5, p r6) i .r7'
  IntCmp $7 0 +3
    StrCpy $0 "setting the id: $7"
    Goto done
  System::Call '$4->${VELMORA_IPROPERTYSTORE_COMMIT}() i .r7'
  IntCmp $7 0 +3
    StrCpy $0 "committing the id: $7"
    Goto done
  ; Saved into the file it was loaded from.
  System::Call '$3->${VELMORA_IPERSISTFILE_SAVE}(p 0, i 1) i .r7'
  IntCmp $7 0 +3
    StrCpy $0 "saving the shortcut: $7"
    Goto done
  StrCpy $0 "ok"

done:
  IntCmp $6 0 +2
    System::Free $6
  IntCmp $5 0 +2
    System::Free $5
  IntCmp $4 0 +2
    System::Call '$4->${VELMORA_IUNKNOWN_RELEASE}()'
  IntCmp $3 0 +2
    System::Call '$3->${VELMORA_IUNKNOWN_RELEASE}()'
  IntCmp $2 0 +2
    System::Call '$2->${VELMORA_IUNKNOWN_RELEASE}()'
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
FunctionEnd
