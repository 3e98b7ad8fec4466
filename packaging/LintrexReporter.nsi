; The Windows installer of Lintrex Reporter, made by scripts/build-windows.sh with makensis:
;   makensis -DVERSION=2.6 -DSTAGE=<folder with the program and its DLLs> -DOUTFILE=<setup.exe> LintrexReporter.nsi
; Installs for all users into Program Files, with a Start-menu shortcut and an uninstaller.
; Results logs (.csv) are opened by the program only when the technician ticks that component.

; A 64-bit installer for a 64-bit program.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef STAGE
  !error "STAGE is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "LintrexReporter-${VERSION}-win64-setup.exe"
!endif

!define APPNAME "Lintrex Reporter"
!define EXE "LXReporter.exe"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LintrexReporter"
!define PROGID "LintrexReporter.ResultsLog"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APPNAME}"
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${APPNAME} needs a 64-bit Windows."
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "${APPNAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\${EXE}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Tarvonel Networks"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Not ticked unless the technician ticks it: other programs may own .csv files.
Section /o "Open results logs (.csv) with ${APPNAME}" SecAssociate
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Lintrex results log"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr HKLM "Software\Classes\.csv\OpenWithProgids" "${PROGID}" ""
  ReadRegStr $0 HKLM "Software\Classes\.csv" ""
  WriteRegStr HKLM "${UNINSTKEY}" "PreviousCsvClass" "$0"
  WriteRegStr HKLM "Software\Classes\.csv" "" "${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  ; Gives .csv back to the class it had before, where this installer took it.
  ReadRegStr $0 HKLM "Software\Classes\.csv" ""
  ${If} $0 == "${PROGID}"
    ReadRegStr $1 HKLM "${UNINSTKEY}" "PreviousCsvClass"
    ${If} $1 == ""
      DeleteRegValue HKLM "Software\Classes\.csv" ""
    ${Else}
      WriteRegStr HKLM "Software\Classes\.csv" "" "$1"
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKLM "Software\Classes\.csv\OpenWithProgids" "${PROGID}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "$SMPROGRAMS\${APPNAME}.lnk"
  DeleteRegKey HKLM "${UNINSTKEY}"
  ; The program's own files only: the technician's results and settings live in the public
  ; Documents folder and stay.
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\imageformats"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.pdf"
  RMDir "$INSTDIR"
SectionEnd

LangString DESC_SecProgram ${LANG_ENGLISH} "The program, the batch tool lintrex.exe, the Qt and runtime libraries, and the user manual."
LangString DESC_SecAssociate ${LANG_ENGLISH} "A double-click on a results log (.csv) opens it in ${APPNAME}."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAssociate} $(DESC_SecAssociate)
!insertmacro MUI_FUNCTION_DESCRIPTION_END
