; The Windows setup program of the adapter, made by makensis from Debian's nsis package
; (packaging/make_installer.cmake hands over the defines below; README.md, "The setup program").
;
;   PRODUCT, COMPANY, COPYRIGHT   as the version resources of the adapter say them
;   VERSION_TEXT                  the version as the adapter's log prints it, 2.0.1.<tag>
;   VERSION_NUMBERS               the same as four numbers, 2.0.1.0: what upgrades compare
;   FILES                         the .nsh with the macros InstallProductFiles and RemoveProductFiles
;   OUTFILE                       the setup program to write
;
; Silent use: setup.exe /S [/LOG=on|off] [/D=folder], /D last and unquoted; uninstall.exe /S.
Unicode true
Target amd64-unicode
RequestExecutionLevel admin
ManifestSupportedOS all
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include Sections.nsh
!include "${FILES}"

; The entry of "Apps & features": one key for every version, so an upgrade finds and replaces it.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The adapter's key under the host's kit, and the two above it, which a machine without the host
; does not have yet.
!define COMPANY_KEY "SOFTWARE\velmira"
!define KIT_KEY "${COMPANY_KEY}\ZIK"
!define ADAPTER_KEY "${KIT_KEY}\AdapterKorvex"

Name "${PRODUCT} ${VERSION_TEXT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An upgrade goes where the installed version is, unless /D or the directory page says otherwise.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION_TEXT}"
ShowInstDetails show
ShowUninstDetails show

Var InstalledNumbers   ; VersionNumbers of the installed version, empty when there is none
Var InstalledLocation  ; its folder

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion ${VERSION_NUMBERS}
VIFileVersion ${VERSION_NUMBERS}
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Setup of ${PRODUCT} ${VERSION_TEXT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION_TEXT}"

Section "!${PRODUCT}" SecProduct
  SectionIn RO
  ; An upgrade into another folder takes the installed files out of the old one.
  ${If} $InstalledLocation != ""
  ${AndIf} $InstalledLocation != $INSTDIR
    !insertmacro RemoveProductFiles "$InstalledLocation"
    Delete "$InstalledLocation\uninstall.exe"
    RMDir "$InstalledLocation"
  ${EndIf}
  !insertmacro InstallProductFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd

Section "The adapter's log" SecLog
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProduct} "The adapter (bin\VelmiraAdapterKorvex.dll), the reference host zikhost.exe and a simulated camera SDK (demo-home) to try them."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecLog} "The adapter writes its log into Public Documents\Quellin Imaging\AdapterKorvex. Sets EnableLog of HKLM\${ADAPTER_KEY} to 1 (checked) or 0."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The topmost of the adapter's key and the two above it that does not exist yet ("" when the
; adapter's key exists): what this installation creates and its uninstaller may remove again.
Function FirstMissingKey
  Push ""
  ${ForEach} $1 0 2 + 1
    ${If} $1 == 0
      StrCpy $2 "${COMPANY_KEY}"
    ${ElseIf} $1 == 1
      StrCpy $2 "${KIT_KEY}"
    ${Else}
      StrCpy $2 "${ADAPTER_KEY}"
    ${EndIf}
    ClearErrors
    EnumRegKey $3 HKLM "$2" 0
    ${If} ${Errors}
      Pop $3
      Push $2
      ${Break}
    ${EndIf}
  ${Next}
FunctionEnd

Section "-settings"
  ; An upgrade keeps what the first installation recorded as its own.
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "CreatedRegistryKey"
  ${If} ${Errors}
    Call FirstMissingKey
    Pop $0
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecLog}
    WriteRegDWORD HKLM "${ADAPTER_KEY}" "EnableLog" 1
  ${Else}
    WriteRegDWORD HKLM "${ADAPTER_KEY}" "EnableLog" 0
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedRegistryKey" "$0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "VersionNumbers" "${VERSION_NUMBERS}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${WordFind} "${VERSION_NUMBERS}" "." "+1" $1
  ${WordFind} "${VERSION_NUMBERS}" "." "+2" $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" $2
  ; In KiB, as the list of programs reads it: the files and the uninstaller.
  SectionGetSize ${SecProduct} $1
  ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0K /G=0" $2 $3 $4
  IntOp $1 $1 + $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
SectionEnd

Function .onInit
  SetRegView 64
  ReadRegStr $InstalledNumbers HKLM "${UNINSTALL_KEY}" "VersionNumbers"
  ReadRegStr $InstalledLocation HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $InstalledNumbers != ""
    ${VersionCompare} "$InstalledNumbers" "${VERSION_NUMBERS}" $0
    ${If} $0 == 1
      ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
      MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} $1 is installed, which is newer than ${VERSION_TEXT} of this setup program. To go back to ${VERSION_TEXT}, uninstall $1 first." /SD IDOK
      Abort
    ${EndIf}
  ${EndIf}

  ; The log: as /LOG= says; without it as the adapter would now decide (on without its key; with
  ; the key only while EnableLog is a number other than 0), so an upgrade keeps the choice.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/LOG=" $1
  ${If} ${Errors}
    ClearErrors
    EnumRegKey $2 HKLM "${ADAPTER_KEY}" 0
    ${IfNot} ${Errors}
      ReadRegDWORD $2 HKLM "${ADAPTER_KEY}" "EnableLog"
      ${If} $2 = 0
        !insertmacro UnselectSection ${SecLog}
      ${EndIf}
    ${EndIf}
  ${ElseIf} $1 == "off"
    !insertmacro UnselectSection ${SecLog}
  ${ElseIf} $1 != "on"
    MessageBox MB_OK|MB_ICONSTOP "/LOG= takes on or off, not $\"$1$\"." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; What the installation made, and nothing else: files a user put into the folder keep it, the
; adapter's log stays (it is in the public documents folder), and a registry key keeps the values a
; user added to it.
Section "Uninstall"
  !insertmacro RemoveProductFiles "$INSTDIR"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegValue HKLM "${ADAPTER_KEY}" "EnableLog"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "CreatedRegistryKey"
  ${If} $0 != ""
    DeleteRegKey /ifempty HKLM "${ADAPTER_KEY}"
    ${If} $0 != "${ADAPTER_KEY}"
      DeleteRegKey /ifempty HKLM "${KIT_KEY}"
      ${If} $0 == "${COMPANY_KEY}"
        DeleteRegKey /ifempty HKLM "${COMPANY_KEY}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
