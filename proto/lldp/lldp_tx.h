#pragma once

#include "proto/lldp/lldp_state.h"

// One transmit pass over all ports, and one timer tick; the threads loop around these.
void lldp_tx_pass();
void lldp_timer_tick();

// Port mode (1 receive only, 2 transmit only, 3 both, 4 disabled) and the global switch.
uint32_t lldp_port_set(uint32_t port, uint8_t mode);
uint32_t lldp_enable_set(uint32_t enable);

// Hands one finished frame to the packet service for one port and counts it. Always 0.
uint32_t lldp_pkt_send(uint32_t port, const uint8_t* frame, uint32_t length);
// is_dest = 1 when the port is the destination of one of the four mirror groups. Always 0.
uint32_t lldp_mirrorDest_check(uint32_t port, uint8_t* is_dest);
// Sends the LLDPDU with time to live 0 when the link is up; rearms tx_delay_timer either way.
// Neither this nor lldp_pdu_send sends a frame whose port name came back empty.
void lldp_shutdownPdu_send(uint32_t port);
// Builds port's LLDPDU and sends it when the link is up (the transmit pass's step for a
// selected port that is no mirror destination).
void lldp_pdu_send(uint32_t port);
// The first half of lldp_pdu_send: builds port's LLDPDU into b and returns its length, or 0 when
// it is not to be sent (link down, empty port name). The caller may send it after releasing the
// lock.
struct LldpduBuild;
uint32_t lldp_pdu_prepare(uint32_t port, LldpduBuild& b);
