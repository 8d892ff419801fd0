#pragma once
// The program's version, written once for every front end and the record.

const char* programVersion();
