/* The firmware's entry. It defines __MAIN__ before it includes the
   headers, so that every array is defined here at its address; the other
   modules see extern declarations. */
#define __MAIN__
#include "app/main.h"
#include "app/uart.h"
#include "lib/tables.h"
#include "lib/calib.h"

void uart_init(unsigned int reload);

void main(void)
{
	uart_init(g_awTimerReload[0]);
	for (;;) ;
}
