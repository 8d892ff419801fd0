#pragma once
// The parts of the command line's --help that differ between the systems:
// how a port is named, where the record goes, how an update is stopped and
// which exit statuses that leaves. One source file per system defines them
// (cli_usage_posix.cpp, cli_usage_win32.cpp), picked by CMake. Each is whole
// lines of the usage, indented as the rest of it.

namespace texts::cli::usage_parts {

extern const char kPortNames[];
extern const char kLocationExample[];
extern const char kRecordDefault[];
// --record-db and --sync-record, which need a PostgreSQL client in the build.
extern const char kRecordDb[];
extern const char kBatchLogNames[];
extern const char kBatchEnded[];
extern const char kStationStop[];
extern const char kStationExit[];
// What --write-profile stores for a COMn slot.
extern const char kWriteProfile[];
extern const char kListPorts[];
extern const char kInterrupt[];
extern const char kInterruptExit[];

}  // namespace texts::cli::usage_parts
