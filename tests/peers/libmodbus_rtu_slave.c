/* A Modbus RTU slave on a serial device (one end of a pseudo-terminal pair),
 * built on libmodbus. Station 1 (or argv[2]), 9600 8N1, holding registers
 * 0..99: register i holds 0x1000 + i, except register 0 = 0x1234 and
 * register 1 = 0xABCD (the same map as the pymodbus slave).
 *
 * Prints "libmodbus-rtu-slave ready <device>" on stdout once the device is
 * open, then serves until it is killed (libmodbus retries its wait on EINTR,
 * so SIGTERM keeps its default action) or the line goes away. */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s DEVICE [STATION]\n", argv[0]);
        return 2;
    }
    const int station = argc == 3 ? atoi(argv[2]) : 1;

    modbus_t* ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    if (!ctx) {
        fprintf(stderr, "modbus_new_rtu: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_set_slave(ctx, station);
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 100, 0);
    if (!map) {
        fprintf(stderr, "modbus_mapping_new: %s\n", modbus_strerror(errno));
        modbus_free(ctx);
        return 1;
    }
    for (int i = 0; i < 100; ++i)
        map->tab_registers[i] = (uint16_t)(0x1000 + i);
    map->tab_registers[0] = 0x1234;
    map->tab_registers[1] = 0xABCD;

    if (modbus_connect(ctx) != 0) {
        fprintf(stderr, "modbus_connect %s: %s\n", argv[1], modbus_strerror(errno));
        modbus_mapping_free(map);
        modbus_free(ctx);
        return 1;
    }
    printf("libmodbus-rtu-slave ready %s\n", argv[1]);
    fflush(stdout);

    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const int rc = modbus_receive(ctx, query);
        if (rc > 0)
            modbus_reply(ctx, query, rc, map);
        else if (rc < 0 && (errno == EIO || errno == EBADF || errno == ECONNRESET))
            break; /* the line went away; a bad or foreign frame (rc <= 0 otherwise) is dropped */
    }

    modbus_close(ctx);
    modbus_mapping_free(map);
    modbus_free(ctx);
    return 0;
}
