#!/usr/bin/env python3
"""A loopback TCP proxy that delivers every piece of data a fixed time after
it arrived, in both directions: a slower link to a server without touching the
machine's network settings.

    lagproxy.py <listen port> <server host> <server port> <delay ms>

Prints "ready" once it listens; runs until killed.
"""
import asyncio
import sys


async def pipe(reader, writer, delay):
    queue = asyncio.Queue()
    loop = asyncio.get_running_loop()

    async def deliver():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            queue.put_nowait((loop.time() + delay, data))
    finally:
        queue.put_nowait((0, None))
        await sender


async def main():
    port, host, server_port, delay_ms = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    delay = delay_ms / 1000.0

    async def client(creader, cwriter):
        sreader, swriter = await asyncio.open_connection(host, server_port)
        await asyncio.gather(pipe(creader, swriter, delay), pipe(sreader, cwriter, delay), return_exceptions=True)

    server = await asyncio.start_server(client, "127.0.0.1", port)
    print("ready", flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
