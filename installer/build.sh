#!/usr/bin/env bash
# Builds the installer package from Kestrane.wxs and mends the rows that wixl 0.101 cannot express or
# builds wrong without an error. tests/installer/check_tables.sh checks the result.
#   build.sh <Kestrane.wxs> <payload folder> <version> <output .msi> [further wixl options ...]
# wixl refuses absolute Source= paths, so it runs inside the payload folder, which holds every file
# the package takes.
set -euo pipefail
wxs=$1 payload=$2 version=$3 output=$4
shift 4

partial="$output.partial"
rm -f "$partial"
(cd "$payload" && wixl -a x86 -D Version="$version" "$@" -o "$partial" "$wxs")
sql() { msibuild "$partial" -q "$1"; }

# IncludeMaximum is dropped: an installed package of the same version must be replaced too, or a
# rebuilt package would install beside it. 768 = both bounds inclusive. A key column, so the row is
# written anew.
upgrade_code=$(msiinfo export "$partial" Property | tr -d '\r' | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')
sql "DELETE FROM Upgrade WHERE ActionProperty = 'OLDERFOUND'"
sql "INSERT INTO Upgrade (UpgradeCode, VersionMin, VersionMax, Attributes, ActionProperty)
     VALUES ('$upgrade_code', '0.0.0', '$version', 768, 'OLDERFOUND')"

# Component conditions are refused: the autostart row serves 32-bit Windows only (see Kestrane.wxs).
sql "UPDATE Component SET Condition = 'NOT VersionNT64' WHERE Component = 'AutoStart'"

# Property-setting actions come with the no-impersonation bit, which only deferred actions may carry.
sql "UPDATE CustomAction SET Type = 51 WHERE Action = 'FindRegsvr32'"
sql "UPDATE CustomAction SET Type = 51 WHERE Action = 'FindReg'"

# RemoveFile is refused: what the agent writes while it runs (its log beside it, its queue file and
# folder under the common application data) goes with the agent. InstallMode 2: on removal.
sql "INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode)
     VALUES ('AgentLog', 'Agent', 'OrvStartupAgent.log', 'INSTALLDIR', 2)"
sql "INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode)
     VALUES ('AgentQueue', 'Agent', 'OrvStartupAgent.ini', 'AgentDataFolder', 2)"
# The folder, once empty. Wine's msi goes through the rows in key order and leaves a folder that still
# held a file, so this key sorts after the file's.
sql "INSERT INTO RemoveFile (FileKey, Component_, DirProperty, InstallMode)
     VALUES ('AgentQueueFolder', 'Agent', 'AgentDataFolder', 2)"

mv "$partial" "$output"
