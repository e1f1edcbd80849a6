#!/usr/bin/env python3
# Forwards TCP connections: forward.py LISTEN_HOST LISTEN_PORT TO_HOST TO_PORT. Started inside and
# outside a network namespace, two of them carry the station over a link the test takes down.
import socket
import sys
import threading


def pump(source, target):
    try:
        while data := source.recv(65536):
            target.sendall(data)
    except OSError:
        pass
    for side in (source, target):
        try:
            side.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(client, destination):
    try:
        upstream = socket.create_connection(destination, timeout=5)
        upstream.settimeout(None)
    except OSError:
        client.close()
        return
    threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
    pump(upstream, client)


def main():
    listen_host, listen_port, to_host, to_port = sys.argv[1:5]
    server = socket.create_server((listen_host, int(listen_port)), reuse_port=False)
    print("ready", flush=True)
    while True:
        client, _ = server.accept()
        threading.Thread(target=serve, args=(client, (to_host, int(to_port))), daemon=True).start()


if __name__ == "__main__":
    main()
