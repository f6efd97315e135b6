// Holds a named mutex for a test from a process of its own. "hold NAME" keeps it until standard
// input ends; "abandon NAME" ends at once without releasing it. Prints "HELD" once it owns it.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, argv[2]);
    if (!mutex || ::WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0)
        return 1;
    std::puts("HELD");
    std::fflush(stdout);
    if (std::strcmp(argv[1], "abandon") == 0)
        return 0;
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1)
    {
    }
    ::ReleaseMutex(mutex);
    return 0;
}
