/*
 * Provides start and stop steps for DOS that do nothing.
 */
#include "platform/Dos.h"

#include "platform/internal/Machine.h"

void StartDos() {}
void StopDos() {}
