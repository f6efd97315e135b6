#pragma once
// A DLL that stands in for a VoZadora.ocx planted where only the search path would find it: loading it
// leaves this file beside it.
constexpr wchar_t kPlantedMarker[] = L"planted-control-loaded.txt";
