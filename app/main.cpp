/*
 * Hands the whole run to RunShell and returns its exit code.
 */
#include "app/shell.h"

int main() { return RunShell(); }
