#!/usr/bin/python3
"""A real SMTP server for the tests: aiosmtpd on 127.0.0.1, a free port.

Prints the port on the first line of stdout, then serves until killed.
Each accepted message is written to the mailbox folder: msgNNNN.eml holds
its bytes, msgNNNN.meta (written last) the envelope, one "key value" a line.
"""
import argparse
import asyncio
import os
import ssl
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Mailbox:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        login = (session.auth_data.login.decode("latin-1")
                 if isinstance(session.auth_data, LoginPassword) else "")
        meta = "from %s\nto %s\ntls %d\nlogin %s\nport %d\n" % (
            envelope.mail_from, ",".join(envelope.rcpt_tos), session.ssl is not None,
            login, session.peer[1])
        base = os.path.join(self.folder, "msg%04d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".tmp", "w") as f:
            f.write(meta)
        os.rename(base + ".tmp", base + ".meta")
        return "250 Message accepted for delivery"


def main():
    warnings.simplefilter("ignore")
    ap = argparse.ArgumentParser()
    ap.add_argument("--mailbox", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--user")
    ap.add_argument("--password")
    ap.add_argument("--exclude", action="append", default=[])
    args = ap.parse_args()

    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    handler = Mailbox(args.mailbox)

    async def serve():
        loop = asyncio.get_running_loop()

        def factory():
            kwargs = dict(hostname="localhost", tls_context=context,
                          require_starttls=context is not None,
                          auth_exclude_mechanism=args.exclude, loop=loop)
            if args.user:
                kwargs.update(authenticator=authenticator, auth_required=True,
                              auth_require_tls=context is not None)
            return SMTP(handler, **kwargs)

        server = await loop.create_server(factory, "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        await server.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
