#pragma once
// Resource ids of the framework's own prompts. The texts are the application's: its .rc supplies them
// in a string table under these ids (plain defines, so a resource script can include this file).
#define IDP_PARSE_INT 0xF110
