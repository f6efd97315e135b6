#!/usr/bin/env bash
# Reads a built Kestrane package's tables and fails when a row that the installation relies on is
# missing or wrong, or an action is sequenced where it cannot do its work. wixl drops elements and
# misplaces scheduling without an error, so the built package is checked, not its source.
#   check_tables.sh <package .msi> <version> [guide]   (guide: the operator guide must be in it)
set -uo pipefail
msi=$1 version=$2 guide=${3:-}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT
rows() { # a table's rows without its three header lines, tab-separated
  [ -f "$tables/$1" ] || msiinfo export "$msi" "$1" 2>/dev/null | tr -d '\r' | tail -n +4 >"$tables/$1"
  cat "$tables/$1"
}

# expect <table> <column> ...: a row with these columns first; "*" matches any value.
expect() {
  local table=$1
  shift
  # Through the environment: awk -v would read the backslashes as escapes.
  rows "$table" | WANT="$(IFS=$'\t' && echo "$*")" awk -F'\t' '
    BEGIN { n = split(ENVIRON["WANT"], w, "\t") }
    { ok = NF >= n; for (i = 1; i <= n && ok; i++) ok = w[i] == "*" || w[i] == $i; if (ok) found = 1 }
    END { exit !found }' || fail "$table has no row: $*"
}

sequence() { rows InstallExecuteSequence | awk -F'\t' -v a="$1" '$1 == a { print $3 }'; }
# in_order <action> ...: each action is scheduled, and before the next one.
in_order() {
  local previous="" previous_number="" number
  for action in "$@"; do
    number=$(sequence "$action")
    if [ -z "$number" ]; then
      fail "$action is not scheduled"
      return
    fi
    if [ -n "$previous" ] && [ "$previous_number" -ge "$number" ]; then
      fail "$previous ($previous_number) must run before $action ($number)"
    fi
    previous=$action previous_number=$number
  done
}

msiinfo suminfo "$msi" 2>/dev/null | grep -qx 'Template: Intel;1033' || fail "not a 32-bit package"

upgrade_code=$(rows Property | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')
[ -n "$upgrade_code" ] || fail "no UpgradeCode"
expect Property ALLUSERS 1
expect Property Manufacturer Brevant
expect Property ProductName Kestrane
expect Property ProductVersion "$version"

# Program Files\Brevant\Kestrane; the agent's data under the common application data.
expect Directory INSTALLDIR MakerFolder Kestrane
expect Directory MakerFolder ProgramFilesFolder Brevant
expect Directory ProgramFilesFolder TARGETDIR .
expect Directory AgentDataFolder CommonAppDataFolder Orvalis

components=(Application Texts Control Agent AutoStart)
expect File KestraneExe Application Kestrane.exe
expect File StringTable Texts BrevantKestrane.StringTable
expect File ControlOcx Control VoZadora.ocx
expect File AgentExe Agent OrvStartupAgent.exe
if [ -n "$guide" ]; then
  expect File OperatorGuide Guide operator-guide.md
  components+=(Guide)
fi
for component in "${components[@]}"; do
  expect FeatureComponents Kestrane "$component"
done
for file in Application:KestraneExe Texts:StringTable Control:ControlOcx Agent:AgentExe; do
  expect Component "${file%%:*}" '*' INSTALLDIR 0 '' "${file##*:}"
done
# 4: a registry key path. On 64-bit Windows this row would land in the 32-bit view.
expect Component AutoStart '*' TARGETDIR 4 'NOT VersionNT64'

expect Registry '*' 2 'Software\Microsoft\Windows\CurrentVersion\Run' Kestrane '"[#KestraneExe]" /minimize' AutoStart
expect Registry '*' 2 'SYSTEM\CurrentControlSet\Services\OrvStartupAgent\Parameters' AllowedProgram \
  '[#KestraneExe]' Agent
# Own process (16), automatic start (2), normal errors (1), as the system; started on installation,
# stopped on installation and removal, deleted on removal (1 + 2 + 32 + 128), waiting for each.
expect ServiceInstall AgentService OrvStartupAgent 'Orvalis Startup Agent' 16 2 1 '' '' LocalSystem '' '' Agent
expect ServiceControl AgentControl OrvStartupAgent 163 '' 1 Agent
expect RemoveFile AgentLog Agent OrvStartupAgent.log INSTALLDIR 2
expect RemoveFile AgentQueue Agent OrvStartupAgent.ini AgentDataFolder 2
expect RemoveFile AgentQueueFolder Agent '' AgentDataFolder 2

# Older and equal versions are replaced (768: both bounds inclusive), a newer one refuses.
expect Upgrade "$upgrade_code" 0.0.0 "$version" '' 768 '' OLDERFOUND
expect Upgrade "$upgrade_code" "$version" '' '' 2 '' NEWERFOUND
expect LaunchCondition 'NOT NEWERFOUND'

# Types: 51 sets a property; 18 runs the installed Kestrane.exe, 50 the program a property names;
# + 64 ignores its exit code, + 1024 runs deferred (in the script), + 2048 as the system rather than
# as the installing user.
expect CustomAction FindRegsvr32 51 REGSVR32 '[SystemFolder]regsvr32.exe'
expect CustomAction FindReg 51 REGEXE '[SystemFolder]reg.exe'
expect CustomAction CloseKestrane 1106 KestraneExe /uninstall
expect CustomAction RemoveAutoStart64 3186 REGEXE \
  'delete "HKLM\Software\Microsoft\Windows\CurrentVersion\Run" /v Kestrane /f /reg:64'
expect CustomAction UnregisterControl 3186 REGSVR32 '/s /u "[#ControlOcx]"'
expect CustomAction RegisterControl 3122 REGSVR32 '/s "[#ControlOcx]"'
expect CustomAction WriteAutoStart64 3122 REGEXE \
  'add "HKLM\Software\Microsoft\Windows\CurrentVersion\Run" /v Kestrane /t REG_SZ /d "\"[#KestraneExe]\" /minimize" /f /reg:64'
expect InstallExecuteSequence CloseKestrane 'REMOVE="ALL"'
expect InstallExecuteSequence RemoveAutoStart64 'VersionNT64 AND REMOVE="ALL"'
expect InstallExecuteSequence UnregisterControl 'REMOVE="ALL"'
expect InstallExecuteSequence RegisterControl 'NOT REMOVE="ALL"'
expect InstallExecuteSequence WriteAutoStart64 'VersionNT64 AND NOT REMOVE="ALL"'

# A newer version is known before the launch condition is evaluated, and an older one goes inside
# the transaction before anything of this one is done.
in_order FindRelatedProducts LaunchConditions
in_order FindRelatedProducts InstallValidate InstallInitialize RemoveExistingProducts ProcessComponents
# Removal: the running instance closes, the autostart value goes, then the control unregisters
# itself, all before the service, the registry rows and the files go.
in_order InstallInitialize CloseKestrane RemoveAutoStart64 UnregisterControl StopServices DeleteServices \
  RemoveRegistryValues RemoveFiles
in_order FindRegsvr32 UnregisterControl
in_order FindReg RemoveAutoStart64
# Installation: the control registers from its installed file; the autostart value is written once
# Kestrane.exe is in place; both inside the script.
in_order FindRegsvr32 InstallFiles RegisterControl InstallFinalize
in_order FindReg InstallFiles WriteAutoStart64 InstallFinalize
in_order InstallFiles WriteRegistryValues InstallServices StartServices InstallFinalize
in_order RegisterProduct PublishProduct InstallFinalize

if [ "$failures" -gt 0 ]; then
  echo "$msi: $failures problems"
  exit 1
fi
echo "$msi: every expected row is there and in order"
