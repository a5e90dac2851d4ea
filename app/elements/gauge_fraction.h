#pragma once

// Where a speed in Mbit/s stands on the gauge, 0..1: eight equal segments between the breakpoints
// 0, 5, 10, 25, 50, 100, 250, 500 and 1000 Mbit/s, linear inside each; 1000 and above fill it.
double gaugeFraction(double mbps);
