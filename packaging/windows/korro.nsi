; korro's Windows installer, per user: no administrator rights. The files go
; to the user's own programs folder, the folder onto the user's PATH
; (HKCU\Environment), and an entry into Apps & features (HKCU).
;
; PATH is edited by pathedit.exe, never in this script: NSIS strings stop at
; 1,024 characters and would cut a longer PATH when written back.
;
; scripts/build-package.sh runs makensis with these defines:
;   VERSION   korro's version, x.y.z
;   STAGE     folder holding korro.exe, korro.ps1 and LICENSE
;   PATHEDIT  pathedit.exe
;   OUTFILE   the installer to write

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The installer holds no time of the build; installed files get the install's.
SetDateSave off
RequestExecutionLevel user
; A file that cannot be written stops the install (Retry or Cancel; a silent
; run cancels). NSIS would otherwise skip it, in a silent run without asking.
AllowSkipFiles off

!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\korro"
; korro's files are written beside the old ones under this suffix first, and
; the old ones keep the other until the new ones are in place.
!define NEW ".korro-new"
!define OLD ".korro-old"

Name "korro ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\korro"
; An upgrade goes where the last install went, unless /D= says otherwise.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" InstallLocation
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "korro"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "korro ${VERSION} setup"
VIAddVersionKey CompanyName "Korro"
VIAddVersionKey LegalCopyright "MIT License"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var OldDir          ; where the last install went, "" when none
Var OldPathAdded    ; its record of adding the PATH entry ("" from older installers)
Var OldCreated      ; the topmost folder it made, "" when none
Var Created         ; the topmost folder this run made for $INSTDIR, "" when none
Var Writing         ; 1 once this run has begun to write files
Var PathAdded       ; 1 once this run has added $INSTDIR to PATH
Var Replacing       ; 1 once this run has begun to put its files in place

; Inserts MACRO once for every file an install writes into its folder.
!macro ForEachFile MACRO
  !insertmacro ${MACRO} korro.exe
  !insertmacro ${MACRO} korro.ps1
  !insertmacro ${MACRO} LICENSE
  !insertmacro ${MACRO} uninstall.exe
!macroend

; Shows TEXT (a silent run does not) and stops: the exit status is 2.
!macro Fail TEXT
  DetailPrint "${TEXT}"
  MessageBox MB_ICONSTOP "${TEXT}" /SD IDOK
  Abort
!macroend

!macro ExtractPathedit
  InitPluginsDir
  File "/oname=$PLUGINSDIR\pathedit.exe" "${PATHEDIT}"
!macroend

; Runs pathedit.exe ACTION FOLDER: $0 is its exit status, $1 what it printed
; ("changed" or "unchanged" when it succeeded, else the reason). When it
; fails, PATH is as it was.
!macro RunPathedit ACTION FOLDER
  !insertmacro ExtractPathedit
  DetailPrint "PATH: ${ACTION} ${FOLDER}"
  nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" ${ACTION} "${FOLDER}"'
  Pop $0
  Pop $1
!macroend

; As RunPathedit, but a failure stops the install or uninstall, so that it can
; be run again.
!macro EditPath ACTION FOLDER
  !insertmacro RunPathedit ${ACTION} "${FOLDER}"
  ${If} $0 != "0"
    !insertmacro Fail "$1$\r$\nPATH was not changed ($0)."
  ${EndIf}
!macroend

; Stops when FOLDER's korro.exe is running: Windows keeps a running program's
; file from being replaced or removed. Interactively, the user may close it
; and retry.
!macro CheckNotRunning FOLDER
  ${Do}
    ${IfNot} ${FileExists} "${FOLDER}\korro.exe"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $0 "${FOLDER}\korro.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    StrCpy $1 "korro is running from ${FOLDER}. Close it (a korro shell, for one) and try again."
    DetailPrint $1
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONSTOP $1 /SD IDCANCEL IDRETRY`
      Abort
    ${EndIf}
  ${Loop}
!macroend

; Removes FOLDER if empty, then its parents while empty, up to TOP: the
; topmost folder an install made ("" for none), so that no folder that was
; there before goes.
!macro RemoveEmptyFolders FOLDER TOP
  StrCpy $R8 "${FOLDER}"
  StrLen $R7 "${TOP}"
  ${Do}
    StrLen $R6 $R8
    ${IfThen} $R7 == 0 ${|} ${Break} ${|}
    ${IfThen} $R6 < $R7 ${|} ${Break} ${|}
    ${If} ${FileExists} "$R8\*.*"
      ClearErrors
      RMDir $R8
      ${IfThen} ${Errors} ${|} ${Break} ${|}
    ${EndIf}
    ${GetParent} $R8 $R8
  ${Loop}
!macroend

!macro RemoveFile NAME
  Delete "$R9\${NAME}"
!macroend

; Removes what an install put into FOLDER, and FOLDER itself when that leaves
; it empty: files of the user's own stay, and so does the folder.
!macro RemoveFiles FOLDER
  StrCpy $R9 "${FOLDER}"
  !insertmacro ForEachFile RemoveFile
  RMDir "${FOLDER}"
!macroend

Function .onInit
  ReadRegStr $OldDir HKCU "${UNINSTALL_KEY}" InstallLocation
  ReadRegDWORD $OldPathAdded HKCU "${UNINSTALL_KEY}" PathEntryAdded
  ReadRegStr $OldCreated HKCU "${UNINSTALL_KEY}" CreatedFolder
  !insertmacro ExtractPathedit
FunctionEnd

; $0 is 0 when $INSTDIR can be a PATH entry, else $1 says why: pathedit
; knows the rules.
Function TestFolder
  nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" check "$INSTDIR"'
  Pop $0
  Pop $1
FunctionEnd

Function .onVerifyInstDir
  Call TestFolder
  ${IfThen} $0 != "0" ${|} Abort ${|}
FunctionEnd

Function CheckFolder
  Call TestFolder
  ${If} $0 != "0"
    !insertmacro Fail "korro cannot be installed into $INSTDIR: $1"
  ${EndIf}
FunctionEnd

; A folder of the user's own (files in it, and not korro's last install) is
; used only when the user agrees: korro's LICENSE would replace theirs, and
; the uninstaller would remove it. A silent run refuses it.
Function CheckForeignFiles
  ${If} $INSTDIR == $OldDir
    Return
  ${EndIf}
  ClearErrors
  FindFirst $0 $1 "$INSTDIR\*"
  ${DoUntil} ${Errors}
    ${If} $1 != "."
    ${AndIf} $1 != ".."
      FindClose $0
      StrCpy $1 "$INSTDIR already holds files. korro's files would replace any of the same name, and its uninstaller would remove them."
      DetailPrint $1
      ${IfNot} ${Cmd} `MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "$1$\r$\n$\r$\nInstall there anyway?" /SD IDNO IDYES`
        Abort
      ${EndIf}
      Return
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
FunctionEnd

!macro CheckStaged NAME
  ${IfNot} ${FileExists} "$INSTDIR\${NAME}${NEW}"
    !insertmacro Fail "$INSTDIR\${NAME}${NEW} could not be written."
  ${EndIf}
!macroend

; Writes the new files under names of their own, leaving any old install as
; it is. A file that cannot be written stops the install (AllowSkipFiles).
Function StageFiles
  StrCpy $Writing 1
  StrCpy $0 $INSTDIR
  ${Do}
    ${IfThen} ${FileExists} "$0\*.*" ${|} ${Break} ${|}
    StrCpy $Created $0
    ${GetParent} $0 $0
  ${LoopUntil} $0 == ""
  SetOutPath "$INSTDIR"
  File "/oname=korro.exe${NEW}" "${STAGE}/korro.exe"
  File "/oname=korro.ps1${NEW}" "${STAGE}/korro.ps1"
  File "/oname=LICENSE${NEW}" "${STAGE}/LICENSE"
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe${NEW}"
  !insertmacro ForEachFile CheckStaged
FunctionEnd

!macro PutInPlace NAME
  Delete "$INSTDIR\${NAME}${OLD}"
  ClearErrors
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}${OLD}"
  ${EndIf}
  ${IfNot} ${Errors}
    Rename "$INSTDIR\${NAME}${NEW}" "$INSTDIR\${NAME}"
  ${EndIf}
  ${If} ${Errors}
    !insertmacro Fail "$INSTDIR\${NAME} could not be replaced."
  ${EndIf}
!macroend

!macro DropOld NAME
  Delete "$INSTDIR\${NAME}${OLD}"
!macroend

; Puts a file back as it was before this run: the old one, or none.
!macro RollBack NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}${OLD}"
    Delete "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}${OLD}" "$INSTDIR\${NAME}"
  ${ElseIf} ${FileExists} "$INSTDIR\${NAME}${NEW}"
    Delete "$INSTDIR\${NAME}${NEW}"
  ${ElseIf} $Replacing == 1
    Delete "$INSTDIR\${NAME}"
  ${EndIf}
!macroend

; Whatever stopped the install, what it changed is put back: the files, the
; PATH entry it added, and the folders it made.
Function .onInstFailed
  ${If} $Writing != 1
    Return
  ${EndIf}
  !insertmacro ForEachFile RollBack
  ${If} $PathAdded == 1
    !insertmacro RunPathedit remove "$INSTDIR"
  ${EndIf}
  SetOutPath $TEMP
  !insertmacro RemoveEmptyFolders "$INSTDIR" "$Created"
FunctionEnd

; Adds the size of the installed file NAME to $R2.
!macro AddSize NAME
  FileOpen $R0 "$INSTDIR\${NAME}" r
  FileSeek $R0 0 END $R1
  FileClose $R0
  IntOp $R2 $R2 + $R1
!macroend

Function WriteAppsKey
  ; The PATH entry is the install's to remove if this run added it, or if an
  ; earlier install into this folder did (one without the record too).
  StrCpy $0 $PathAdded
  ${If} $INSTDIR == $OldDir
  ${AndIf} $OldPathAdded != "0"
    StrCpy $0 1
  ${EndIf}
  ${If} $0 != 1
    StrCpy $0 0
  ${EndIf}
  ${If} $INSTDIR == $OldDir
    StrCpy $Created $OldCreated
  ${EndIf}
  WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayName "korro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" Publisher "Korro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\korro.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoRepair 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" PathEntryAdded $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" CreatedFolder $Created
  StrCpy $R2 0
  !insertmacro ForEachFile AddSize
  IntOp $R2 $R2 + 1023
  IntOp $R2 $R2 / 1024
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" EstimatedSize $R2
FunctionEnd

; The last install's folder, when this one went elsewhere: its PATH entry (if
; that install added it) and its files. The new install is complete by now, so
; a failure here is reported, not undone.
Function RemoveOldInstall
  ${If} $OldDir == ""
  ${OrIf} $OldDir == $INSTDIR
    Return
  ${EndIf}
  ${If} $OldPathAdded != "0"
    !insertmacro RunPathedit remove "$OldDir"
    ${If} $0 != "0"
      DetailPrint "$1"
      MessageBox MB_ICONEXCLAMATION "$1$\r$\n$OldDir stays on PATH." /SD IDOK
    ${EndIf}
  ${EndIf}
  !insertmacro RemoveFiles "$OldDir"
  !insertmacro RemoveEmptyFolders "$OldDir" "$OldCreated"
FunctionEnd

Section
  ; Every check comes before the first write, so that a refused install
  ; leaves the last one, PATH and Apps & features as they were.
  Call CheckFolder
  !insertmacro CheckNotRunning "$INSTDIR"
  ${If} $OldDir != ""
    !insertmacro CheckNotRunning "$OldDir"
  ${EndIf}
  Call CheckForeignFiles
  Call StageFiles
  !insertmacro EditPath add "$INSTDIR"
  StrCpy $2 $1 7
  ${If} $2 == "changed"
    StrCpy $PathAdded 1
  ${EndIf}
  StrCpy $Replacing 1
  !insertmacro ForEachFile PutInPlace
  Call WriteAppsKey
  !insertmacro ForEachFile DropOld
  Call RemoveOldInstall
SectionEnd

Section "Uninstall"
  !insertmacro CheckNotRunning "$INSTDIR"
  ; The entry as the install wrote it: the uninstaller's own folder may be
  ; spelt another way (another case, a short name).
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" InstallLocation
  ${If} $2 == ""
    StrCpy $2 $INSTDIR
  ${EndIf}
  ; Installs before the record removed the entry in every case.
  ReadRegDWORD $3 HKCU "${UNINSTALL_KEY}" PathEntryAdded
  ; PATH first: should it fail, the install stays whole for another try.
  ${If} $3 != "0"
    !insertmacro EditPath remove "$2"
  ${EndIf}
  ReadRegStr $4 HKCU "${UNINSTALL_KEY}" CreatedFolder
  !insertmacro RemoveFiles "$INSTDIR"
  !insertmacro RemoveEmptyFolders "$INSTDIR" "$4"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
