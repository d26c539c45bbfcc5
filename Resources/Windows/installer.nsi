; The Windows installer: makensis -DVERSION=x.y.z -DSTAGE=<the release zip's folder>
;                                  -DOUTFILE=<setup.exe> installer.nsi
; (scripts/build-windows.sh). Every part is a component that can be left out (the
; licence and the user manual always come); the uninstaller removes what was installed
; and never the user's presets or settings.
; Both run silently with /S; /VST2DIR=<folder> chooses the VST2 folder then.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "x64.nsh"

!define PRODUCT "Dalvune TQ5190"
!define PUBLISHER "Ostrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DalvuneTQ5190"
!define SETTINGS_KEY "Software\Ostrel\DalvuneTQ5190"
!define MANUAL "DalvuneTQ5190 Manual.pdf"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Ostrel\${PRODUCT}"
BrandingText "${PUBLISHER} ${PRODUCT} ${VERSION}"

Var VST2Dir

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}/GPL-3.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "VST2 plug-in folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where your host looks for VST2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The VST2 plug-in goes into this folder. Choose the one your host scans."
!define MUI_DIRECTORYPAGE_VARIABLE $VST2Dir
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipVST2PageUnlessChosen
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    SetShellVarContext all
    StrCpy $VST2Dir "$PROGRAMFILES64\VSTPlugins"
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/VST2DIR=" $R1
    IfErrors +2
    StrCpy $VST2Dir $R1
FunctionEnd

Section "VST3 plug-in" SecVST3
    SetOutPath "$COMMONFILES64\VST3"
    File /r "${STAGE}/VST3/${PRODUCT}.vst3"
    WriteRegStr HKLM "${SETTINGS_KEY}" "VST3" "$COMMONFILES64\VST3\${PRODUCT}.vst3"
SectionEnd

Section "CLAP plug-in" SecCLAP
    SetOutPath "$COMMONFILES64\CLAP"
    File "${STAGE}/CLAP/${PRODUCT}.clap"
    WriteRegStr HKLM "${SETTINGS_KEY}" "CLAP" "$COMMONFILES64\CLAP\${PRODUCT}.clap"
SectionEnd

Section "VST2 plug-in" SecVST2
    SetOutPath "$VST2Dir"
    File "${STAGE}/VST2/${PRODUCT}.dll"
    WriteRegStr HKLM "${SETTINGS_KEY}" "VST2" "$VST2Dir\${PRODUCT}.dll"
SectionEnd

Section "Standalone application and renderer" SecApps
    SetOutPath "$INSTDIR"
    File "${STAGE}/${PRODUCT}.exe"
    File "${STAGE}/dalvune-render.exe"
    CreateDirectory "$SMPROGRAMS\Ostrel"
    CreateShortcut "$SMPROGRAMS\Ostrel\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${SETTINGS_KEY}" "Apps" "1"
SectionEnd

; Always: the licence, the read-me, the user manual and the uninstaller with its entry
; in the list of programs. The manual goes beside the Standalone, where every user's
; FILE > User Manual finds it, and into the installing user's documents folder, where
; it is looked for first.
Section "-Licence, manual and uninstaller"
    SetOutPath "$INSTDIR"
    File "${STAGE}/GPL-3.txt"
    File "/oname=READ ME.txt" "${STAGE}/READ ME.txt"
    File "${STAGE}/${MANUAL}"

    SetShellVarContext current
    SetOutPath "$DOCUMENTS\Ostrel\User Manuals"
    File "${STAGE}/${MANUAL}"
    WriteRegStr HKLM "${SETTINGS_KEY}" "Manual" "$DOCUMENTS\Ostrel\User Manuals\${MANUAL}"
    SetShellVarContext all
    SetOutPath "$INSTDIR"

    WriteUninstaller "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
SectionEnd

Function SkipVST2PageUnlessChosen
    ${IfNot} ${SectionIsSelected} ${SecVST2}
        Abort
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

; Removes exactly what the installer put down, read back from what it recorded; the
; preset folder under Documents and the editor's settings are the user's and stay.
Section "Uninstall"
    ; Only what carries our own name, whatever the record says.
    ReadRegStr $0 HKLM "${SETTINGS_KEY}" "VST3"
    ${GetFileName} "$0" $1
    ${If} $1 == "${PRODUCT}.vst3"
        RMDir /r "$0"
    ${EndIf}

    ReadRegStr $0 HKLM "${SETTINGS_KEY}" "CLAP"
    ${GetFileName} "$0" $1
    ${If} $1 == "${PRODUCT}.clap"
        Delete "$0"
    ${EndIf}

    ReadRegStr $0 HKLM "${SETTINGS_KEY}" "VST2"
    ${GetFileName} "$0" $1
    ${If} $1 == "${PRODUCT}.dll"
        Delete "$0"
    ${EndIf}

    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\dalvune-render.exe"
    Delete "$SMPROGRAMS\Ostrel\${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\Ostrel"

    ; The manual in the documents folder of the user who installed, with the folders
    ; it leaves empty.
    ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Manual"
    ${GetFileName} "$0" $1
    ${If} $1 == "${MANUAL}"
        Delete "$0"
        ${GetParent} "$0" $1
        RMDir "$1"
        ${GetParent} "$1" $1
        RMDir "$1"
    ${EndIf}
    Delete "$INSTDIR\${MANUAL}"

    Delete "$INSTDIR\GPL-3.txt"
    Delete "$INSTDIR\READ ME.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Ostrel"

    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Ostrel"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
