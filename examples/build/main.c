/* The firmware's entry: reads its version and timer tables from the image. */
#include "main.h"

void uart_init(unsigned int reload);

void main(void)
{
	uart_init(g_awTimerReload[0]);
	for (;;) ;
}
