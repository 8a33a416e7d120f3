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

!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\korro"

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

; Runs pathedit.exe ACTION FOLDER. When it fails, PATH is as it was: the
; reason is shown (a silent run ends with exit status 2) and nothing further
; is done, so that the install or uninstall can be run again.
!macro EditPath ACTION FOLDER
  InitPluginsDir
  File "/oname=$PLUGINSDIR\pathedit.exe" "${PATHEDIT}"
  DetailPrint "PATH: ${ACTION} ${FOLDER}"
  nsExec::ExecToStack '"$PLUGINSDIR\pathedit.exe" ${ACTION} "${FOLDER}"'
  Pop $0
  Pop $1
  ${If} $0 != "0"
    DetailPrint "$1"
    MessageBox MB_ICONSTOP "$1" /SD IDOK
    Abort "PATH was not changed ($0)."
  ${EndIf}
!macroend

; Removes what an install put into FOLDER, and FOLDER itself when that leaves
; it empty: files of the user's own stay, and so does the folder.
!macro RemoveFiles FOLDER
  Delete "${FOLDER}\korro.exe"
  Delete "${FOLDER}\korro.ps1"
  Delete "${FOLDER}\LICENSE"
  Delete "${FOLDER}\uninstall.exe"
  RMDir "${FOLDER}"
!macroend

Section
  ; An install into another folder than the last one moves korro: the old
  ; folder's PATH entry and files go first, so that neither is left behind.
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" InstallLocation
  ${If} $2 != ""
  ${AndIf} $2 != $INSTDIR
    !insertmacro EditPath remove "$2"
    !insertmacro RemoveFiles "$2"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=korro.exe" "${STAGE}/korro.exe"
  File "/oname=korro.ps1" "${STAGE}/korro.ps1"
  File "/oname=LICENSE" "${STAGE}/LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayName "korro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" Publisher "Korro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\korro.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" NoRepair 1

  ; Last: the uninstaller and its key are in place to undo the rest.
  !insertmacro EditPath add "$INSTDIR"
SectionEnd

Section "Uninstall"
  ; The entry as the install wrote it: the uninstaller's own folder may be
  ; spelt another way (another case, a short name).
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" InstallLocation
  ${If} $2 == ""
    StrCpy $2 $INSTDIR
  ${EndIf}
  ; PATH first: should it fail, the install stays whole for another try.
  !insertmacro EditPath remove "$2"
  !insertmacro RemoveFiles "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
