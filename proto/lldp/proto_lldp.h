// The agent's shared types and operations. Each subsystem declares its own in the header named
// after it; this header gathers them for every user of the agent.
#pragma once

#include "proto/lldp/lldp_state.h"    // state records, status codes, the state guard
#include "proto/lldp/lldp_engine.h"   // start, stop, the two threads
#include "proto/lldp/lldp_tlv.h"      // TLV header, handler tables, walker context
#include "proto/lldp/lldp_db.h"       // neighbor record, neighbor table, statistics
#include "proto/lldp/lldp_event.h"    // change events and observers
#include "proto/lldp/lldp_config.h"   // configuration setters and getters
#include "proto/lldp/lldp_tx.h"       // frame output, LLDPDU assembly, transmit scheduler
#include "proto/lldp/lldp_view.h"     // neighbor and local text views
#include "proto/lldp/lldp_view_med.h" // LLDP-MED text views
#include "proto/lldp/lldp_overload.h" // TLV overload report
