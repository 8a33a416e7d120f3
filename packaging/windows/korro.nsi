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
; Files of an install that is being removed (by the uninstaller, or by a move
; to another folder) are first renamed to this: a file Windows keeps from being
; removed stops the run before anything else changed, and the names can never
; be those of files a new install wrote.
!define GONE ".korro-gone"
; Held by every installer and uninstaller while it runs: two at once would
; write and remove each other's files. Local: one per user's session.
!define LOCK "Local\korro-setup"
!define ERROR_ALREADY_EXISTS 183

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
Var OldPathWasEmpty ; 1 when the Path value was there, empty, before it
Var OldCreated      ; the topmost folder it made, "" when none
Var Moving          ; 1 when this run installs elsewhere than the last install
Var SetAside        ; 1 once the last install's files carry ${GONE}
Var Created         ; the topmost folder this run made for $INSTDIR, "" when none
Var Writing         ; 1 once this run has begun to write files
Var PathAdded       ; 1 once this run has added $INSTDIR to PATH
Var PathWasEmpty    ; 1 when the Path value it added to was there, empty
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

; Takes the lock, or says that another installer or uninstaller runs and
; stops with exit status 2 (interactively, the user may wait and retry). The
; handle stays open until this program ends.
!macro TakeLock
  ${Do}
    System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${LOCK}") p .r0 ?e'
    Pop $1
    ${IfThen} $1 != ${ERROR_ALREADY_EXISTS} ${|} ${Break} ${|}
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $1 "Another korro installer or uninstaller is running. Let it finish, then try again."
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONSTOP $1 /SD IDCANCEL IDRETRY`
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${Loop}
!macroend

; Runs pathedit.exe ACTION FOLDER: $0 is its exit status, $1 what it printed
; ("changed", "changed (was empty)" or "unchanged" when it succeeded, else
; the reason). When it
; fails, PATH is as it was.
!macro RunPathedit ACTION FOLDER
  !insertmacro ExtractPathedit
  DetailPrint "PATH: ${ACTION} ${FOLDER}"
  nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" ${ACTION} "${FOLDER}"'
  Pop $0
  Pop $1
!macroend

; $0 is 0 when pathedit.exe says the existing A and B are one file or folder,
; however spelt.
!macro SameFolder A B
  !insertmacro ExtractPathedit
  nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" same "${A}" "${B}"'
  Pop $0
  Pop $1
!macroend

; Removes FOLDER from PATH. A Path value that was there, empty, before the
; install (WAS_EMPTY 1) stays, empty; one the install made goes.
!macro RemoveFromPath FOLDER WAS_EMPTY
  ${If} ${WAS_EMPTY} == 1
    !insertmacro RunPathedit remove-keep-empty "${FOLDER}"
  ${Else}
    !insertmacro RunPathedit remove "${FOLDER}"
  ${EndIf}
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
; topmost folder an install made ("" for none). Only TOP and folders inside it
; go, so that no folder that was there before the install does.
!macro RemoveEmptyFolders FOLDER TOP
  StrCpy $R8 "${FOLDER}"
  StrCpy $R7 "${TOP}"
  StrLen $R6 $R7
  StrCpy $R5 $R8 $R6
  ; The character after TOP in FOLDER: none, or a backslash.
  StrCpy $R4 $R8 1 $R6
  ${IfThen} $R4 == "" ${|} StrCpy $R4 "\" ${|}
  ${If} $R6 != 0
  ${AndIf} $R5 == $R7
  ${AndIf} $R4 == "\"
    ${Do}
      ClearErrors
      RMDir $R8
      ${IfThen} ${Errors} ${|} ${Break} ${|}
      ${IfThen} $R8 == $R7 ${|} ${Break} ${|}
      ${GetParent} $R8 $R8
    ${LoopUntil} $R8 == ""
  ${EndIf}
!macroend

; Renames $R9\NAME to NAME${GONE}, unless $R5 names a file that could not
; be renamed already, or NAME is $R3 (the uninstaller that runs). $R5 names
; NAME when it cannot be.
!macro SetAsideFile NAME
  ${If} $R5 == ""
  ${AndIf} ${FileExists} "$R9\${NAME}"
  ${AndIf} "${NAME}" != $R3
    Delete "$R9\${NAME}${GONE}"
    Rename "$R9\${NAME}" "$R9\${NAME}${GONE}"
    ${IfThen} ${FileExists} "$R9\${NAME}" ${|} StrCpy $R5 "$R9\${NAME}" ${|}
  ${EndIf}
!macroend

!macro PutBackFile NAME
  ${If} ${FileExists} "$R9\${NAME}${GONE}"
    Rename "$R9\${NAME}${GONE}" "$R9\${NAME}"
  ${EndIf}
!macroend

!macro DeleteSetAside NAME
  Delete "$R9\${NAME}${GONE}"
  ${IfThen} ${FileExists} "$R9\${NAME}${GONE}" ${|} StrCpy $R5 "$R9\${NAME}" ${|}
!macroend

; Sets FOLDER's files aside (see GONE), all or, when one cannot be, none:
; $R5 is "" or the file that could not be, put back as it was. SKIP is the
; name of a file to leave where it is, or "".
!macro SetAsideFiles FOLDER SKIP
  StrCpy $R9 "${FOLDER}"
  StrCpy $R3 "${SKIP}"
  StrCpy $R5 ""
  !insertmacro ForEachFile SetAsideFile
  ${If} $R5 != ""
    !insertmacro ForEachFile PutBackFile
  ${EndIf}
!macroend

; Deletes the files set aside in FOLDER: $R5 is "" or a file that stays.
!macro DeleteSetAsideFiles FOLDER
  StrCpy $R9 "${FOLDER}"
  StrCpy $R5 ""
  !insertmacro ForEachFile DeleteSetAside
!macroend

; Sets $0 to the topmost folder the install in FOLDER recorded as made. An
; install from before that record removed its own folder when empty, so its
; folder counts as made.
!macro ReadCreated FOLDER
  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" CreatedFolder
  ${IfThen} ${Errors} ${|} StrCpy $0 "${FOLDER}" ${|}
!macroend

Function .onInit
  !insertmacro TakeLock
  ReadRegStr $OldDir HKCU "${UNINSTALL_KEY}" InstallLocation
  ReadRegDWORD $OldPathAdded HKCU "${UNINSTALL_KEY}" PathEntryAdded
  ReadRegDWORD $OldPathWasEmpty HKCU "${UNINSTALL_KEY}" PathWasEmpty
  !insertmacro ReadCreated $OldDir
  StrCpy $OldCreated $0
  !insertmacro ExtractPathedit
  Call CheckCommandLineFolder
FunctionEnd

; NSIS drops a /D= folder it finds no good (a drive root, a relative path, a
; network share) for the default, and takes characters it finds no good
; (* ? " < > |) out of it. A silent run installs only into the folder the
; command line names, as written there, or fails with exit status 2.
Function CheckCommandLineFolder
  ${IfNot} ${Silent}
    Return
  ${EndIf}
  ; /D= is the last option, and all after it is the folder. NSIS cuts it off
  ; $CMDLINE; the process's command line keeps it.
  System::Call 'kernel32::GetCommandLineW() w .r6'
  StrLen $2 $6
  StrCpy $3 0
  ${Do}
    ${IfThen} $3 >= $2 ${|} Return ${|}
    StrCpy $4 $6 4 $3
    ${IfThen} $4 S== " /D=" ${|} ${Break} ${|}
    IntOp $3 $3 + 1
  ${Loop}
  IntOp $3 $3 + 4
  StrCpy $4 $6 "" $3
  ; A final backslash is no other folder.
  ${Do}
    StrCpy $5 $4 1 -1
    ${IfThen} $5 != "\" ${|} ${Break} ${|}
    StrCpy $4 $4 -1
  ${Loop}
  nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" check "$4"'
  Pop $0
  Pop $1
  ${If} $0 == "0"
  ${AndIf} $4 S!= $INSTDIR
    StrCpy $1 "it is not a folder name Windows keeps as written."
    StrCpy $0 2
  ${EndIf}
  ${If} $0 != "0"
    StrCpy $1 "korro cannot be installed into $4: $1"
    MessageBox MB_ICONSTOP $1 /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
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

; Which folder $INSTDIR is, by the file system rather than by its spelling
; (another case, a short name, a symbolic link): the last install's folder is
; an upgrade in place and keeps its name; any other is named by its final
; path (in the spelling given when that differs only in case), checked again,
; as a link may lead anywhere.
Function ResolveFolder
  ${If} $OldDir != ""
    !insertmacro SameFolder "$INSTDIR" "$OldDir"
    ${If} $0 == "0"
      StrCpy $INSTDIR $OldDir
      Return
    ${EndIf}
  ${EndIf}
  ; Through a file: nsExec would read the name in the ANSI code page.
  nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" resolve "$INSTDIR" "$PLUGINSDIR\resolved"'
  Pop $0
  Pop $1
  ${If} $0 == "0"
    FileOpen $2 "$PLUGINSDIR\resolved" r
    FileReadUTF16LE $2 $1
    FileClose $2
    ${If} $1 != ""
    ${AndIf} $1 != $INSTDIR
      DetailPrint "$INSTDIR is $1."
      StrCpy $INSTDIR $1
      Call CheckFolder
    ${EndIf}
  ${EndIf}
  ${If} $OldDir != ""
  ${AndIf} $INSTDIR != $OldDir
    StrCpy $Moving 1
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
    ; An uninstaller run in place (_?=) leaves itself behind.
    ${If} $1 == "uninstall.exe"
      nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" ours "$INSTDIR\$1"'
      Pop $2
      Pop $3
      ${IfThen} $2 == "0" ${|} StrCpy $1 "." ${|}
    ${EndIf}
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

; Each step is checked by the files it leaves, not by the error flag (which
; every test of it clears).
!macro PutInPlace NAME
  Delete "$INSTDIR\${NAME}${OLD}"
  ${If} ${FileExists} "$INSTDIR\${NAME}"
  ${AndIfNot} ${FileExists} "$INSTDIR\${NAME}${OLD}"
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}${OLD}"
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}${NEW}" "$INSTDIR\${NAME}"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${NAME}${NEW}"
    !insertmacro Fail "$INSTDIR\${NAME} could not be replaced (another program may hold it open, or it is read-only). Nothing was changed."
  ${EndIf}
!macroend

; The old files go once every new one is in place and registered. Nothing is
; undone from here on, so one that cannot go is reported.
!macro DropOld NAME
  Delete "$INSTDIR\${NAME}${OLD}"
  ${If} ${FileExists} "$INSTDIR\${NAME}${OLD}"
    StrCpy $1 "korro is installed, but the old file $INSTDIR\${NAME}${OLD} could not be removed."
    DetailPrint $1
    MessageBox MB_ICONEXCLAMATION $1 /SD IDOK
    SetErrorLevel 2
  ${EndIf}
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
    !insertmacro RemoveFromPath "$INSTDIR" $PathWasEmpty
  ${EndIf}
  SetOutPath $TEMP
  !insertmacro RemoveEmptyFolders "$INSTDIR" "$Created"
  ${If} $SetAside == 1
    StrCpy $R9 $OldDir
    !insertmacro ForEachFile PutBackFile
  ${EndIf}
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
  ; Only in that rare case (kept through upgrades and moves), so that the key
  ; of every other install keeps the values it had.
  ${IfThen} $OldPathWasEmpty == 1 ${|} StrCpy $PathWasEmpty 1 ${|}
  ${If} $PathWasEmpty == 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" PathWasEmpty 1
  ${EndIf}
  WriteRegStr HKCU "${UNINSTALL_KEY}" CreatedFolder $Created
  StrCpy $R2 0
  !insertmacro ForEachFile AddSize
  IntOp $R2 $R2 + 1023
  IntOp $R2 $R2 / 1024
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" EstimatedSize $R2
FunctionEnd

; A move: the last install's files are set aside before anything is written,
; so that one Windows keeps from being removed (held open by another program)
; stops the install with the last one as it was.
Function SetAsideOldInstall
  ${If} $Moving != 1
    Return
  ${EndIf}
  !insertmacro SetAsideFiles "$OldDir" ""
  ${If} $R5 != ""
    !insertmacro Fail "$R5 could not be removed (another program may hold it open), so korro cannot move to $INSTDIR. Nothing was changed."
  ${EndIf}
  StrCpy $SetAside 1
FunctionEnd

; The last install's folder, when this one went elsewhere: its PATH entry (if
; that install added it), its files set aside and the folders it made. The new
; install is complete by now, so a failure here is reported, not undone.
Function RemoveOldInstall
  ${If} $Moving != 1
    Return
  ${EndIf}
  ${If} $OldPathAdded != "0"
    !insertmacro RemoveFromPath "$OldDir" $OldPathWasEmpty
    ${If} $0 != "0"
      DetailPrint "$1"
      MessageBox MB_ICONEXCLAMATION "$1$\r$\n$OldDir stays on PATH." /SD IDOK
      SetErrorLevel 2
    ${EndIf}
  ${EndIf}
  !insertmacro DeleteSetAsideFiles "$OldDir"
  ${If} $R5 != ""
    DetailPrint "$R5${GONE} could not be removed."
    MessageBox MB_ICONEXCLAMATION "$R5${GONE} could not be removed." /SD IDOK
    SetErrorLevel 2
  ${EndIf}
  !insertmacro RemoveEmptyFolders "$OldDir" "$OldCreated"
FunctionEnd

Section
  ; Every check comes before the first write, so that a refused install
  ; leaves the last one, PATH and Apps & features as they were.
  Call CheckFolder
  Call ResolveFolder
  !insertmacro CheckNotRunning "$INSTDIR"
  ${If} $Moving == 1
    !insertmacro CheckNotRunning "$OldDir"
  ${EndIf}
  Call CheckForeignFiles
  Call SetAsideOldInstall
  Call StageFiles
  !insertmacro EditPath add "$INSTDIR"
  StrCpy $2 $1 7
  ${If} $2 == "changed"
    StrCpy $PathAdded 1
  ${EndIf}
  StrCpy $2 $1 19
  ${If} $2 == "changed (was empty)"
    StrCpy $PathWasEmpty 1
  ${EndIf}
  StrCpy $Replacing 1
  !insertmacro ForEachFile PutInPlace
  Call WriteAppsKey
  !insertmacro ForEachFile DropOld
  Call RemoveOldInstall
SectionEnd

Function un.onInit
  !insertmacro TakeLock
FunctionEnd

Section "Uninstall"
  !insertmacro CheckNotRunning "$INSTDIR"
  ; Only the install that Apps & features records is removed: an uninstaller
  ; left behind, or one in a folder moved by hand, would otherwise take a
  ; PATH entry and folders that are not its own. The key's spelling of the
  ; folder is the one on PATH.
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" InstallLocation
  ${If} $2 == ""
    !insertmacro Fail "korro is not registered as installed (no Apps & features entry), so this uninstaller removes nothing."
  ${EndIf}
  !insertmacro SameFolder "$INSTDIR" "$2"
  ${If} $0 != "0"
    !insertmacro Fail "korro is registered as installed in $2, not in $INSTDIR, so this uninstaller removes nothing."
  ${EndIf}
  ; Installs before the record removed the entry in every case.
  ReadRegDWORD $3 HKCU "${UNINSTALL_KEY}" PathEntryAdded
  ReadRegDWORD $6 HKCU "${UNINSTALL_KEY}" PathWasEmpty
  !insertmacro ReadCreated "$2"
  StrCpy $4 $0
  ; Run in place (_?=), the uninstaller cannot remove itself.
  StrCpy $5 ""
  !insertmacro SameFolder "$EXEPATH" "$INSTDIR\uninstall.exe"
  ${IfThen} $0 == "0" ${|} StrCpy $5 "uninstall.exe" ${|}
  ; Files first, set aside so that one held open stops the uninstall with
  ; the install whole; then PATH, which may fail too.
  !insertmacro SetAsideFiles "$INSTDIR" $5
  ${If} $R5 != ""
    !insertmacro Fail "$R5 could not be removed (another program may hold it open). Nothing was removed; close it and run the uninstaller again."
  ${EndIf}
  ${If} $3 != "0"
    !insertmacro RemoveFromPath "$2" $6
    ${If} $0 != "0"
      StrCpy $R9 "$INSTDIR"
      !insertmacro ForEachFile PutBackFile
      !insertmacro Fail "$1$\r$\nPATH was not changed ($0), and nothing was removed."
    ${EndIf}
  ${EndIf}
  !insertmacro DeleteSetAsideFiles "$INSTDIR"
  ${If} $R5 != ""
    !insertmacro Fail "$R5${GONE} could not be removed. Delete it, then run the uninstaller again."
  ${EndIf}
  SetOutPath $TEMP
  !insertmacro RemoveEmptyFolders "$2" "$4"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
