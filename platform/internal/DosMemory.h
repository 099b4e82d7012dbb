// DOS memory: the arena of paragraphs behind DosInterrupt and DosBlockMemory, sized from
// Config().dos_free_paragraphs when a machine is set up.
#pragma once

void StartDosMemory();
void StopDosMemory();
