// A --screen frame of a fragment-only shader, beside a bare full-screen draw of the same program.
#pragma once

// Registers the --screen frame beside its bare baseline, per shader.
void registerScreenBenchmarks();
