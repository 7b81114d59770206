/*
 * Keeps one process-wide pointer to the shell in use; a ScopedShell swaps it and puts the former
 * one back.
 */
#include "platform/shell.h"

namespace chronak {

namespace {

IShell*& Current()
{
    static IShell* current = &DefaultShell();
    return current;
}

}  // namespace

IShell& Shell()
{
    return *Current();
}

ScopedShell::ScopedShell(IShell& replacement) : m_previous(&Shell())
{
    Current() = &replacement;
}

ScopedShell::~ScopedShell()
{
    Current() = m_previous;
}

}  // namespace chronak
