// State of the system interface: directory scans, completion.
#pragma once

struct SystemState {
    int placeholder = 0;
};
